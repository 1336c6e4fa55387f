/*
 * Pins the decisions the program takes around its launch, each a function of the strings or flags
 * handed to it. Display variables decide whether a platform without a screen is needed, and the
 * platform's name then settles activation, teardown and headless running. The rest covers the
 * argument text and the exit status. Since all input is passed in, the tables can cover unset and
 * empty variables without touching the environment.
 */
#include "window/launch_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravelko {
namespace {

TEST(NeedsOffscreenPlatformTest, OnlyWhenNothingNamesADisplayOrPlatform) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* qpa;
    bool offscreen;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, true},
      {"", "", "", true},  // set but empty names nothing
      {":0", nullptr, nullptr, false},
      {nullptr, "wayland-0", nullptr, false},
      {nullptr, nullptr, "xcb", false},
      {nullptr, nullptr, "offscreen", false},  // chosen already: left alone
      {"", nullptr, "vnc", false},
  };
  for (const Case& c : cases) {
    // A null pointer stands for an unset variable and cannot be made into a std::string, so the
    // trace shows "-" for it and leaves an empty one blank.
    SCOPED_TRACE(std::string(c.display ? c.display : "-") + "|" + (c.wayland ? c.wayland : "-") + "|" +
                 (c.qpa ? c.qpa : "-"));
    EXPECT_EQ(NeedsOffscreenPlatform(c.display, c.wayland, c.qpa), c.offscreen);
  }
}

TEST(FirstShowStandsForActivationTest, OnlyWhereTheCompositorDecidesActivation) {
  EXPECT_TRUE(FirstShowStandsForActivation("wayland"));
  // The longer name counts as Wayland too, so a comparison with "wayland" alone would not do.
  EXPECT_TRUE(FirstShowStandsForActivation("wayland-egl"));
  EXPECT_FALSE(FirstShowStandsForActivation("xcb"));
  EXPECT_FALSE(FirstShowStandsForActivation("offscreen"));
  EXPECT_FALSE(FirstShowStandsForActivation(""));
}

TEST(EndsWithoutPlatformTeardownTest, OnlyWayland) {
  EXPECT_TRUE(EndsWithoutPlatformTeardown("wayland"));
  EXPECT_TRUE(EndsWithoutPlatformTeardown("wayland-egl"));
  EXPECT_FALSE(EndsWithoutPlatformTeardown("xcb"));
  EXPECT_FALSE(EndsWithoutPlatformTeardown("offscreen"));
}

TEST(IsHeadlessPlatformTest, PlatformsWithoutAScreen) {
  EXPECT_TRUE(IsHeadlessPlatform("offscreen"));
  EXPECT_TRUE(IsHeadlessPlatform("minimal"));
  EXPECT_FALSE(IsHeadlessPlatform("xcb"));
  EXPECT_FALSE(IsHeadlessPlatform("wayland"));
  EXPECT_FALSE(IsHeadlessPlatform(""));
}

TEST(ArgumentTextTest, ArgumentsJoinedByBlanksInCodePage932) {
  struct Case {
    std::vector<const char*> argv;
    std::string text;
  };
  // The program's own name is left out. An empty argument still gets its separating blank, so ""
  // and "/a" give " /a".
  const Case cases[] = {
      {{"ravelko"}, ""},
      {{"ravelko", "/a"}, "/a"},
      {{"ravelko", "/A", "more", "words"}, "/A more words"},
      {{"ravelko", "with blank", "x"}, "with blank x"},  // no quoting survives: blanks are blanks
      {{"ravelko", "", "/a"}, " /a"},
      {{"ravelko", "表"}, "\x95\x5C"},
      {{"ravelko", "ﾛｸﾞ"}, "\xDB\xB8\xDE"},
      {{"ravelko", "\xFF"}, "?"},  // not UTF-8: cannot convert
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ArgumentText(static_cast<int>(c.argv.size()), c.argv.data()), c.text);
  }
}

TEST(HeadlessExitStatusTest, FailureOfEitherStepFails) {
  EXPECT_EQ(HeadlessExitStatus(false, false), kExitDone);
  EXPECT_EQ(HeadlessExitStatus(true, false), kExitFailed);
  EXPECT_EQ(HeadlessExitStatus(false, true), kExitFailed);
  // Keeps a start that lacks a display distinguishable from a failed run.
  EXPECT_NE(kExitNoDisplay, kExitFailed);
}

}  // namespace
}  // namespace ravelko
