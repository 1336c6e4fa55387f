/*
 * Pins the decisions of a first start as results of the strings and flags passed in: which Wine
 * prefix counts, whether a search is due, which places it covers, and when an error names the
 * prefix. The prefix chosen by the first group is the kind of value the later message tests pass
 * on. Expected messages go through cp932::Literal, so texts are compared in the converted
 * encoding, not as the source spells them.
 */
#include "app/first_run.h"

#include <gtest/gtest.h>

#include "platform/common/cp932_convert.h"
#include "window/model/form_model.h"

namespace ravelko {
namespace {

TEST(PrefixInUseTest, WineprefixThenTheKeptOneThenTheHomesWine) {
  struct Case {
    const char* named;
    const char* stored;
    const char* expected;
  };
  const Case cases[] = {
      {"/env", "/kept", "/env"},
      {"", "/kept", "/kept"},
      {"", "", "/h/.wine"},
      {"", "relative", "/h/.wine"},  // a kept text that is no host path is no prefix
  };
  // The first two rows share "/kept", so only the expected value tells their failures apart.
  for (const Case& c : cases) EXPECT_EQ(PrefixInUse(c.named, c.stored, "/h/.wine"), c.expected) << c.stored;
}

// Either a stored folder or a list beside the program is enough to stop the search.
TEST(LooksForBolvaneTest, OnlyWithoutAStoredLogFolderAndWithoutAListBesideTheProgram) {
  EXPECT_TRUE(LooksForBolvane("", false));
  EXPECT_FALSE(LooksForBolvane("", true));
  EXPECT_FALSE(LooksForBolvane("c:\\log", false));
  EXPECT_FALSE(LooksForBolvane("c:\\log", true));
}

// The last check compares with WinePrefixPlaces itself, so a change to the usual places does not
// break it.
TEST(FirstRunPlacesTest, ThePrefixNamedOrKeptAloneElseEveryUsualPlace) {
  const std::vector<PrefixPlace> only{{"/env", false}};
  EXPECT_EQ(FirstRunPlaces("/env", "/kept", "/h", ""), only);
  EXPECT_EQ(FirstRunPlaces("", "/kept", "/h", ""), (std::vector<PrefixPlace>{{"/kept", false}}));
  EXPECT_EQ(FirstRunPlaces("", "", "/h", ""), WinePrefixPlaces("", "/h", ""));
}

// An empty prefix adds no suffix. The row with a Japanese folder name needs the prefix converted
// before it is joined to the CP932 message; joined raw, the text would mix encodings.
TEST(ListErrorTextTest, AListWithADosNameNamesThePrefixItsDriveMapBelongsTo) {
  const std::string invalid = cp932::Literal("無効なドライブです");
  struct Case {
    const char* listPath;
    const char* prefix;
    std::string expected;
  };
  const Case cases[] = {
      {"Q:\\LOG\\todolst2.dat", "/home/me/.wine",
       cp932::Literal("無効なドライブです (Wine プレフィックス: /home/me/.wine)")},
      {"/home/me/log/todolst2.dat", "/home/me/.wine", invalid},  // a host path goes through no drive map
      {"Q:\\LOG\\todolst2.dat", "", invalid},
      {"C:\\todolst2.dat", "/home/me/ワイン",
       cp932::Literal("無効なドライブです (Wine プレフィックス: /home/me/ワイン)")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListErrorText(invalid, c.listPath, c.prefix), c.expected) << c.listPath;
}

// Editor and failure count together: kNotFound names the prefix for "NOTEPAD.EXE" but not for
// "/usr/bin/nosuch". A quoted command is judged by the path inside its quotes.
TEST(StartFailureNamesPrefixTest, OnlyFailuresThatCameOfTheDriveMap) {
  struct Case {
    const char* editor;
    StartFailure failure;
    bool names;
  };
  const Case cases[] = {
      {"NOTEPAD.EXE", StartFailure::kNotFound, true},       // looked for in C:\windows, then PATH
      {"C:\\BIN\\ED.EXE", StartFailure::kNotFound, true},   // a DOS name
      {"/usr/bin/nosuch", StartFailure::kNotFound, false},  // a host path: no drive map
      {"\"/opt/my ed/ed\" -n", StartFailure::kNotFound, false},
      {"C:\\BIN\\ED.EXE", StartFailure::kRefusedPrefix, true},
      {"NOTEPAD.EXE", StartFailure::kNoWine, false},
      {"NOTEPAD.EXE", StartFailure::kNotAProgram, false},
      {"NOTEPAD.EXE", StartFailure::kSystem, false},
  };
  for (const Case& c : cases) EXPECT_EQ(StartFailureNamesPrefix(c.editor, c.failure), c.names) << c.editor;
  // Each failure is judged alone: the first line gets the prefix, the second does not. "。" and a
  // newline stand between them, and neither follows the last.
  const std::vector<FailedStart> failed{{"C:\\A.TXT", StartFailure::kNotFound, 0},
                                        {"C:\\B.TXT", StartFailure::kNoWine, 0}};
  EXPECT_EQ(
      FailedStartsText("NOTEPAD.EXE", failed, "/home/me/.wine"),
      cp932::Literal(
          "エディタを起動できません: NOTEPAD.EXE (プログラムが見つかりません、Wine プレフィックス: "
          "/home/me/.wine)。\nエディタを起動できません: NOTEPAD.EXE (Windows のプログラムですが、動かす "
          "Wine がありません)"));
}

}  // namespace
}  // namespace ravelko
