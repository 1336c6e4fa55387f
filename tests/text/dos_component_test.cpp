/*
 * Tables of names run through four text helpers: one drops all dots and blanks at the end of a
 * component, one drops a folder's single final dot, and two tell drives and device names.
 */
#include "text/dos_component.h"

#include <gtest/gtest.h>

namespace ravelko {
namespace {

// "." and ".." stay whole, while "..." has nothing left and comes out empty.
TEST(DosComponent, TrailingDotsAndBlanksDropOut) {
  const struct {
    const char* component;
    const char* kept;
  } rows[] = {
      {"dotdir.", "dotdir"},
      {"dotdir. .", "dotdir"},
      {"dotdir  ", "dotdir"},
      {"a.txt. .", "a.txt"},
      {"c.txt..", "c.txt"},
      {" lead", " lead"},
      {"a.b", "a.b"},
      {".", "."},
      {"..", ".."},
      {"...", ""},
      {" ", ""},
      {"\x95\x5C.", "\x95\x5C"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(WithoutTrailingDotsAndBlanks(row.component), row.kept) << row.component;
}

// The dot must follow something other than a dot or blank: "dotdir.." and "dotdir ." both give
// none.
TEST(DosComponent, AFolderLosesOneFinalDot) {
  const struct {
    const char* component;
    const char* kept;  // "" for none
  } rows[] = {
      {"dotdir.", "dotdir"},
      {"dotdir..", ""},
      {"dotdir .", ""},
      {"dotdir", ""},
      {".", ""},
      {"..", ""},
      {"a.b.", "a.b"},
      {"\x95\x5c.", "\x95\x5c"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(FolderWithoutFinalDot(row.component).value_or(""), row.kept) << row.component;
}

TEST(DosComponent, ANameStartsWithADriveByALetterAndAColon) {
  for (const char* name : {"C:", "c:\\LOG", "Z:x", "a:"}) EXPECT_TRUE(StartsWithDrive(name)) << name;
  // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, so they pin both ends of the letter
  // range.
  for (const char* name : {"", "C", ":C", "1:", "\\\\srv\\share", "\x82\x60:", "\x93\xfa:", "@:", "[:"})
    EXPECT_FALSE(StartsWithDrive(name)) << name;
}

TEST(DosComponent, DeviceNamesWithAnyExtension) {
  for (const char* name : {"NUL", "nul", "nul.txt", "CON.TXT", "AUX", "PRN.a.b", "COM1", "com9.x", "LPT1",
                           "LPT9.x", "NUL .txt", "Con"})
    EXPECT_TRUE(IsDeviceName(name)) << name;
  // One digit from 1 to 9 must follow COM or LPT.
  for (const char* name : {"NULL", "COM0", "COM10", "LPT", " NUL", "CLOCK$", "NU", "ANUL.TXT", "", ".NUL"})
    EXPECT_FALSE(IsDeviceName(name)) << name;
}

}  // namespace
}  // namespace ravelko
