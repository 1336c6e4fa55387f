#include "text/cp932_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ravelko::cp932 {
namespace {

using namespace std::string_literals;

// "表" is 0x95 0x5C in code page 932: its second byte is the backslash's value.
const std::string kHyo = "\x95\x5C";

TEST(Cp932LeadByte, RangesOfTheCodePage) {
  for (int b = 0; b < 256; ++b) {
    const bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(b)), expected) << b;
  }
}

struct CaseRow {
  std::string in, ansiUpper, ansiLower, asciiUpper, asciiLower;
};

TEST(Cp932Case, AnsiWalksCharactersAsciiLooksAtEachByte) {
  const CaseRow rows[] = {
      {"", "", "", "", ""},
      {"c:\\log\\" + kHyo, "C:\\LOG\\" + kHyo, "c:\\log\\" + kHyo, "C:\\LOG\\" + kHyo, "c:\\log\\" + kHyo},
      // A trail byte that looks like a letter never changes in the ANSI conversions.
      {"\x88\x61", "\x88\x61", "\x88\x61", "\x88\x41", "\x88\x61"},
      {"\x88\x41x", "\x88\x41X", "\x88\x41x", "\x88\x41X", "\x88\x61x"},
      // Half-width katakana are single bytes: the letter after one changes.
      {"\xB1"
       "a",
       "\xB1"
       "A",
       "\xB1"
       "a",
       "\xB1"
       "A",
       "\xB1"
       "a"},
      // A lone lead byte at the end stands alone.
      {"a\x88", "A\x88", "a\x88", "A\x88", "a\x88"},
      {"MiXeD.TxT", "MIXED.TXT", "mixed.txt", "MIXED.TXT", "mixed.txt"},
      {"\xE9"
       "a"
       "Z",
       "\xE9"
       "aZ",
       "\xE9"
       "az",
       "\xE9"
       "AZ",
       "\xE9"
       "az"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(AnsiUpper(row.in), row.ansiUpper);
    EXPECT_EQ(AnsiLower(row.in), row.ansiLower);
    EXPECT_EQ(AsciiUpper(row.in), row.asciiUpper);
    EXPECT_EQ(AsciiLower(row.in), row.asciiLower);
  }
}

TEST(Cp932Characters, LastCharStartAndTrailingBackslash) {
  const struct {
    std::string text;
    std::size_t lastStart;
    bool endsWithBackslash;
  } rows[] = {
      {"", std::string::npos, false},  {"\\", 0, true},    {"C:\\LOG\\", 6, true},
      {"C:\\" + kHyo, 3, false},  // ends in a 0x5C trail byte
      {"C:\\" + kHyo + "\\", 5, true}, {"\x81", 0, false}, {"ab\x81", 2, false},
      {"\x81\\\\", 2, true},  // the first backslash is a trail byte, the second one stands alone
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LastCharStart(row.text), row.lastStart);
    EXPECT_EQ(EndsWithBackslashChar(row.text), row.endsWithBackslash);
  }
}

TEST(Cp932Characters, DirectoryPart) {
  const struct {
    std::string path, directory;
  } rows[] = {
      {"", ""},
      {"A.TXT", ""},
      {"C:\\WIN\\RAVELKO.EXE", "C:\\WIN\\"},
      {"C:RAVELKO.EXE", "C:"},
      {"C:\\", "C:\\"},
      {"\\\\SRV\\SHARE\\X.EXE", "\\\\SRV\\SHARE\\"},
      {"C:\\" + kHyo + "X.EXE", "C:\\"},  // the trail byte of 表 is not a separator
      {"C:\\" + kHyo + "\\X.EXE", "C:\\" + kHyo + "\\"},
      {"\x81:X", ""},  // not valid code page 932, but the walk still pairs the bytes
  };
  for (const auto& row : rows) EXPECT_EQ(DirectoryPart(row.path), row.directory) << row.path;
}

TEST(Cp932Characters, FindAndSplitSeeOnlyCharactersOfOneByte) {
  const struct {
    std::string text;
    std::size_t firstBackslash;
    std::size_t lastSeparator;       // '\' or '/'
    std::vector<std::string> parts;  // split at '\' and '/'
  } rows[] = {
      {"", std::string::npos, std::string::npos, {""}},
      {"A", std::string::npos, std::string::npos, {"A"}},
      {"C:\\A/B\\", 2, 6, {"C:", "A", "B", ""}},
      {"C:\\A/B", 2, 4, {"C:", "A", "B"}},
      {kHyo, std::string::npos, std::string::npos, {kHyo}},  // a trail byte 0x5C splits nothing
      {"\\" + kHyo + "\\X", 0, 3, {"", kHyo, "X"}},
      {"\\X" + kHyo, 0, 0, {"", "X" + kHyo}},
      {"\x81", std::string::npos, std::string::npos, {"\x81"}},  // a lone lead byte at the end stands alone
      {"\x81\\\\", 2, 2, {"\x81\\", ""}},                        // the first backslash is a trail byte
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(FindChar(row.text, "\\"), row.firstBackslash);
    EXPECT_EQ(FindLastChar(row.text, "\\/"), row.lastSeparator);
    const std::vector<std::string_view> parts = SplitAtChars(row.text, "\\/");
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), row.parts);
  }
  EXPECT_EQ(Characters("a" + kHyo + "\x81"), (std::vector<std::string_view>{"a", kHyo, "\x81"}));
}

TEST(Cp932Characters, EqualIgnoringCaseFoldsOnlyCharactersOfOneByte) {
  const struct {
    std::string a, b;
    bool equal;
  } rows[] = {
      {"", "", true},
      {"Ravelko", "RAVELKO", true},
      {"Ravelko", "Ravelk", false},
      {"\x88\x61", "\x88\x41", false},  // a trail byte that looks like a letter keeps its case
      {"\x88\x61x", "\x88\x61X", true},
      {"a\x88", "A\x88", true},  // a lone lead byte at the end
  };
  for (const auto& row : rows) {
    EXPECT_EQ(EqualIgnoringCase(row.a, row.b), row.equal) << row.a << " / " << row.b;
    EXPECT_EQ(EqualIgnoringCase(row.b, row.a), row.equal) << row.b << " / " << row.a;
  }
}

TEST(Cp932Characters, EndsWithIgnoringCaseLooksAtTheLastBytes) {
  const struct {
    std::string text, ending;
    bool ends;
  } rows[] = {
      {"NOTEPAD.EXE", ".EXE", true}, {"notepad.exe", ".EXE", true},  {"a.Stx", ".STX", true},
      {".TXT", ".TXT", true},        {"TXT", ".TXT", false},         {"a.STXX", ".STX", false},
      {"a_STX", ".STX", false},      {"\x88\x61.exe", ".EXE", true},
  };
  for (const auto& row : rows) EXPECT_EQ(EndsWithIgnoringCase(row.text, row.ending), row.ends) << row.text;
}

TEST(Cp932Characters, EndsInLoneLeadByte) {
  EXPECT_FALSE(EndsInLoneLeadByte(""));
  EXPECT_FALSE(EndsInLoneLeadByte("A" + kHyo));
  EXPECT_TRUE(EndsInLoneLeadByte("A\x81"));
  EXPECT_FALSE(EndsInLoneLeadByte("\x81\x81"));  // one character: the second byte is its trail
  EXPECT_TRUE(EndsInLoneLeadByte("\x81\x81\x81"));
}

}  // namespace
}  // namespace ravelko::cp932
