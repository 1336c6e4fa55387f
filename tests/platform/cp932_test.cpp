#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/platform_error.h"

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

TEST(Cp932Convert, StrictRoundTrips) {
  const struct {
    std::string cp932, utf8;
  } rows[] = {
      {"", ""},           {"C:\\MAIL\\A.TXT", "C:\\MAIL\\A.TXT"},
      {"\\~", "\\~"},                          // not the yen sign or the overline
      {kHyo, "表"},       {"\xB1\xDF", "ｱﾟ"},  // half-width katakana, one byte each
      {"\x82\xA0", "あ"}, {"x\0y"s, "x\0y"s},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ToUtf8Strict(row.cp932), row.utf8);
    EXPECT_EQ(FromUtf8Strict(row.utf8), row.cp932);
    EXPECT_EQ(ToUtf8(row.cp932), row.utf8);
    EXPECT_EQ(FromUtf8(row.utf8), row.cp932);
  }
}

TEST(Cp932Convert, UnconvertibleRunsFailStrictAndAreReplacedOneByteAtATime) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string cp932, lossyUtf8;
  } rows[] = {
      {"\x80", fffd},
      {"a\xFD\xFE\xFF"
       "b",
       "a" + fffd + fffd + fffd + "b"},
      {"\xA0" + kHyo, fffd + "表"},
      {"x\x81", "x" + fffd},  // a lead byte with nothing after it
      {"\x81\x20"
       "A",
       fffd + " A"},  // a lead byte with an impossible trail byte
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cp932);
    EXPECT_EQ(ToUtf8Strict(row.cp932), std::nullopt);
    EXPECT_EQ(ToUtf8(row.cp932), row.lossyUtf8);
  }
  // From UTF-8: a character code page 932 lacks, and bytes that are no UTF-8 at all.
  EXPECT_EQ(FromUtf8Strict("a€b"), std::nullopt);
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b"),
            "a?b");
  EXPECT_EQ(FromUtf8("a€b😀c"), "a?b?c");      // one '?' per character it lacks
  EXPECT_EQ(FromUtf8("x\xE2\x82y"), "x??y");  // a cut sequence: one per byte
  EXPECT_EQ(FromUtf8Strict("\xC3"), std::nullopt);
  EXPECT_EQ(FromUtf8("表\xC3"), kHyo + "?");
}

TEST(Cp932Convert, LongTextsGrowTheBuffer) {
  std::string cp932, utf8;
  for (int i = 0; i < 5000; ++i) {
    cp932 += "\xB1\x80";
    utf8 += "ｱ\xEF\xBF\xBD";
  }
  EXPECT_EQ(ToUtf8(cp932), utf8);
}

TEST(Cp932Literal, ProgramTextsBecomeCodePageBytes) {
  EXPECT_EQ(Literal("表"), kHyo);
  EXPECT_EQ(Literal("保留中のﾌｧｲﾙも含む(&I)"), FromUtf8Strict("保留中のﾌｧｲﾙも含む(&I)"));
  EXPECT_THROW(Literal("€"), std::logic_error);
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

TEST(PlatformErrorText, DosCodesAndOtherErrors) {
  const struct {
    int code;
    const char* text;
  } rows[] = {
      {2, "ファイルが見つかりません"},
      {3, "不正なファイル名です"},
      {4, "オープンしたファイルが多すぎます"},
      {5, "ファイルへのアクセスが拒否されました"},
      {15, "無効なドライブです"},
      {100, "ファイルの末尾以降を読み込みました"},
      {32, "I/O エラー (32)"},
      {0, "I/O エラー (0)"},
  };
  for (const auto& row : rows) {
    const DosIoError error(row.code);
    EXPECT_EQ(error.code(), row.code);
    EXPECT_EQ(error.text(), Literal(row.text));
    EXPECT_EQ(DosIoErrorText(row.code), Literal(row.text));
  }
  EXPECT_EQ(OutOfMemoryError().text(), Literal("メモリが足りません"));
  EXPECT_EQ(ProfileWriteError("C:\\%s\\" + kHyo + ".INI").text(),
            "C:\\%s\\" + kHyo + ".INI" + Literal(" に書き込めません"));
}

}  // namespace
}  // namespace ravelko::cp932
