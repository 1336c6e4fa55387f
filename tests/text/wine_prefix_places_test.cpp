/*
 * Table tests for the steps of finding a list file under Wine prefixes: which folders to look in,
 * which folder of drive C to leave out, which file name counts, and which of several lists found
 * is taken. Each function is checked by itself on literal values.
 */
#include "text/wine_prefix_places.h"

#include <gtest/gtest.h>

#include <vector>

namespace ravelko {
namespace {

TEST(WinePrefixPlacesTest, ANamedPrefixIsTheOnlyPlaceElseEveryUsualOneInOrder) {
  struct Case {
    const char* name;
    const char* winePrefix;
    const char* home;
    const char* dataHome;
    std::vector<PrefixPlace> expected;
  };
  const std::vector<PrefixPlace> usual{
      {"/h/.wine", false},
      {"/h/.local/share/wineprefixes", true},
      {"/h/.local/share/bottles/bottles", true},
      {"/h/.var/app/com.usebottles.bottles/data/bottles/bottles", true},
      {"/h/.PlayOnLinux/wineprefix", true},
      {"/h/.cxoffice", true},
      {"/h/Games", true},
  };
  // Only entries 1 and 2 lie under the data home, so /d replaces /h/.local/share there and the
  // other five stay. The indexes rely on the order above.
  std::vector<PrefixPlace> ownData = usual;
  ownData[1].folder = "/d/wineprefixes";
  ownData[2].folder = "/d/bottles/bottles";
  // A relative value counts as unset: prefix "wp" gives the usual places, and home "h" gives none,
  // just as an empty home does even with data home /d.
  const Case cases[] = {
      {"named", "/p/office", "/h", "", {{"/p/office", false}}},
      {"usual", "", "/h", "", usual},
      {"home with a slash", "", "/h/", "", usual},
      {"own data home", "", "/h", "/d", ownData},
      {"relative data home is ignored", "", "/h", "d", usual},
      {"relative prefix is no prefix", "wp", "/h", "", usual},
      {"no home", "", "", "/d", {}},
      {"relative home", "", "h", "", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WinePrefixPlaces(c.winePrefix, c.home, c.dataHome), c.expected) << c.name;
}

TEST(SkippedInDriveCTest, OnlyWinesOwnWindowsFolderAtTheTop) {
  struct Case {
    const char* name;
    int depth;
    bool skipped;
  };
  const Case cases[] = {
      {"windows", 0, true},        {"WINDOWS", 0, true},      {"Windows", 0, true},  {"windows", 1, false},
      {"Program Files", 0, false}, {"windows.old", 0, false}, {"BOLVANE", 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SkippedInDriveC(c.name, c.depth), c.skipped) << c.name << " " << c.depth;
}

TEST(IsTodoListNameTest, LetterCaseIgnored) {
  EXPECT_TRUE(IsTodoListName("todolst2.dat"));
  EXPECT_TRUE(IsTodoListName("TODOLST2.DAT"));
  EXPECT_TRUE(IsTodoListName("TodoLst2.Dat"));
  EXPECT_FALSE(IsTodoListName("todolst2.dat.bak"));
  EXPECT_FALSE(IsTodoListName("todolst.dat"));
}

TEST(NewestListTest, TheNewestAndOfEquallyNewOnesTheFirstFound) {
  const std::vector<FoundList> lists{{"/a", "/a/drive_c/LOG", 5},
                                     {"/b", "/b/drive_c/LOG", 9},
                                     {"/c", "/c/drive_c/LOG", 9},
                                     {"/d", "/d/x", 1}};
  // Addresses are compared, so the result must point into the caller's lists and lasts only as
  // long as they do. Of 5, 9, 9, 1 the first 9 wins, index 1.
  EXPECT_EQ(NewestList(lists), &lists[1]);
  EXPECT_EQ(NewestList(std::span(lists).first(1)), &lists[0]);
  EXPECT_EQ(NewestList({}), nullptr);
}

}  // namespace
}  // namespace ravelko
