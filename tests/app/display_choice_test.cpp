// Which platforms a start tries before Qt, how each is looked at, and the line when none opens.
#include "app/display_choice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ravelko {
namespace {

using Names = std::vector<std::string>;

// Whole lists are compared, so the order of the candidates counts as well as their names. Either a
// Wayland display name or the session type "wayland" is enough to put "wayland" ahead of "xcb".
TEST(PlatformCandidatesTest, TheNamedListElseWaylandWhenNamedThenX11) {
  struct Case {
    const char* qpa;
    const char* wayland;
    const char* session;
    Names expected;
  };
  // The first string is split at ';' and empty pieces are dropped, while options after a colon
  // stay with their name. An empty string counts as unset and falls back to the usual choice, but
  // ";" counts as a list that names nothing, so its result is empty, without "xcb".
  const Case cases[] = {
      {nullptr, nullptr, nullptr, {"xcb"}},
      {nullptr, "wayland-1", nullptr, {"wayland", "xcb"}},
      {nullptr, nullptr, "wayland", {"wayland", "xcb"}},
      {nullptr, nullptr, "x11", {"xcb"}},
      {nullptr, "", "", {"xcb"}},  // set but empty names nothing
      {"", "wayland-1", nullptr, {"wayland", "xcb"}},
      {"xcb", "wayland-1", "wayland", {"xcb"}},  // the list named wins
      {"wayland;xcb", nullptr, nullptr, {"wayland", "xcb"}},
      {"linuxfb:fb=/dev/fb1;;offscreen;", nullptr, nullptr, {"linuxfb:fb=/dev/fb1", "offscreen"}},
      {";", nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    // A null pointer cannot be made into a std::string, so it is shown as "-", which also tells
    // unset from empty in a failure message.
    SCOPED_TRACE(std::string(c.qpa ? c.qpa : "-") + "|" + (c.wayland ? c.wayland : "-") + "|" +
                 (c.session ? c.session : "-"));
    EXPECT_EQ(PlatformCandidates(c.qpa, c.wayland, c.session), c.expected);
  }
}

// A shared beginning is not enough for a match: "xcbx" and "minimalegl" are kOther, yet
// "wayland-egl" counts as Wayland.
TEST(KindOfPlatformTest, ByTheNameBeforeItsOptions) {
  struct Case {
    const char* candidate;
    PlatformKind kind;
  };
  const Case cases[] = {
      {"xcb", PlatformKind::kX11},
      {"xcb:nograb", PlatformKind::kX11},
      {"wayland", PlatformKind::kWayland},
      {"wayland-egl", PlatformKind::kWayland},
      {"offscreen", PlatformKind::kWithoutScreen},
      {"minimal:enable_fonts", PlatformKind::kWithoutScreen},
      {"minimalegl", PlatformKind::kOther},
      {"eglfs", PlatformKind::kOther},
      {"xcbx", PlatformKind::kOther},
      {"bogus", PlatformKind::kOther},
      {"", PlatformKind::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfPlatform(c.candidate), c.kind) << c.candidate;
}

// Each way a display can fail to answer has its own words: a script's reader can tell a server
// that is gone from one that hangs or one asked for a screen it lacks.
TEST(DisplayUnreachableTest, SaysHowTheDisplayFailedToAnswer) {
  struct Case {
    bool wayland;
    const char* name;
    DisplayAnswer answer;
    const char* expected;
  };
  const Case cases[] = {
      {false, ":7", DisplayAnswer::kNoServer, "the X11 display \":7\" does not answer"},
      {false, ":137", DisplayAnswer::kSilent, "the X11 display \":137\" does not answer within 2 s"},
      {false, ":0.1", DisplayAnswer::kNoScreen, "the X11 display \":0.1\" has no such screen"},
      {false, nullptr, DisplayAnswer::kNotNamed, "DISPLAY names no X11 display"},
      {false, "", DisplayAnswer::kNoServer, "DISPLAY names no X11 display"},
      {true, "w-1", DisplayAnswer::kNoServer, "no Wayland compositor answers at \"w-1\""},
      {true, "w-1", DisplayAnswer::kSilent, "the Wayland compositor at \"w-1\" does not answer within 2 s"},
      {true, nullptr, DisplayAnswer::kSilent,
       "the Wayland compositor at \"wayland-0\" does not answer within 2 s"},
  };
  ASSERT_EQ(kDisplayAnswerTime, std::chrono::seconds(2)) << "the texts above give the deadline";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(unset)");
    EXPECT_EQ(c.wayland ? WaylandUnreachable(c.name, c.answer) : X11Unreachable(c.name, c.answer),
              c.expected);
  }
}

TEST(CannotOpenDisplayLineTest, SaysWhyForEachCandidateThenWhatHappensInstead) {
  EXPECT_EQ(CannotOpenDisplayLine({X11Unreachable(":77")}, true),
            "ravelko: cannot open a display (the X11 display \":77\" does not answer); running the call-up "
            "without a window");
  EXPECT_EQ(
      CannotOpenDisplayLine({WaylandUnreachable("bogus"), X11Unreachable(nullptr)}, false),
      "ravelko: cannot open a display (no Wayland compositor answers at \"bogus\"; DISPLAY names no X11 "
      "display); without one only \"ravelko /a\" runs (one call-up, then it closes)");
  EXPECT_EQ(WaylandUnreachable(nullptr), "no Wayland compositor answers at \"wayland-0\"")
      << "libwayland's default";
  EXPECT_EQ(X11Unreachable(""), "DISPLAY names no X11 display");
  EXPECT_EQ(PlatformCannotStart("eglfs"), "the Qt platform \"eglfs\" cannot start");
  // A name from the environment never reaches the terminal with its control bytes.
  EXPECT_EQ(X11Unreachable(":0\x1b]0;x\a\n"), "the X11 display \":0␛]0;x␇␊\" does not answer");
  // Nor with a C1 control, which an 8-bit terminal takes from a lone byte (0x9B: CSI).
  EXPECT_EQ(PlatformCannotStart("xcb\x9b"
                                "2J\xc2\x9b"),
            "the Qt platform \"xcb<0x9B>2J<U+009B>\" cannot start");
  EXPECT_EQ(CannotOpenDisplayLine({}, true).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace ravelko
