#include "platform/common/cp932_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/places/platform_error.h"

namespace ravelko::cp932 {
namespace {

using namespace std::string_literals;

// "表" is 0x95 0x5C in code page 932: its second byte is the backslash's value.
const std::string kHyo = "\x95\x5C";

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

// The edit boxes' conversion: every byte comes back, and what has a character of its own in code
// page 932 shows as that character.
TEST(Cp932Kept, EveryByteComesBackAndCharactersShowAsThemselves) {
  auto kept = [](unsigned char byte) {
    const unsigned code = 0xF700u + byte;
    return std::string{static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (code & 0x3F))};
  };
  const struct {
    std::string cp932, utf8;
  } rows[] = {
      {"", ""},
      {"C:\\MAIL\\A.TXT", "C:\\MAIL\\A.TXT"},
      {kHyo + "\x83\x5C", "表ソ"},
      {"\xB1\xDF", "ｱﾟ"},
      {"\xF0\x40", "\xEE\x80\x80"},  // the user-defined area maps to U+E000 and back
      {"\x80", kept(0x80)},
      {"a\xA0"
       "b",
       "a" + kept(0xA0) + "b"},
      {"\xFD\xFE\xFF", kept(0xFD) + kept(0xFE) + kept(0xFF)},
      // UTF-8's Ａ read as code page 932: EF BC is no character, A1 is the half-width '｡'.
      {"\xEF\xBC\xA1", kept(0xEF) + "ｼ｡"},
      {"\xEF\x40", kept(0xEF) + "@"},  // a lead byte with an invalid trail: the trail stays '@'
      {"x\x81", "x" + kept(0x81)},     // a lead byte with nothing after it
      // A character the code page has twice comes back as the form it was, not the other one.
      {"\xED\x40", kept(0xED) + "@"},         // NEC's form of 纊 (IBM's is FA 5C)
      {"\xFA\x54", kept(0xFA) + "T"},         // IBM's ￢ (the standard form is 81 CA)
      {"\x87\x90", kept(0x87) + kept(0x90)},  // NEC's ≒ (81 E0): 0x90 alone is a lone lead byte
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cp932);
    EXPECT_EQ(ToUtf8Kept(row.cp932), row.utf8);
    EXPECT_EQ(FromUtf8Kept(ToUtf8Kept(row.cp932)), row.cp932);
  }
  // Every byte pair, and every byte before a letter, comes back.
  for (int first = 0; first < 256; ++first) {
    for (const int second : {0x00, 0x40, 0x5C, 0x7E, 0x80, 0xA1, 0xFC, 0xFF}) {
      const std::string text{static_cast<char>(first), static_cast<char>(second), 'a'};
      ASSERT_EQ(FromUtf8Kept(ToUtf8Kept(text)), text) << first << " " << second;
    }
  }
  // A character typed into the box that code page 932 lacks still becomes '?'.
  EXPECT_EQ(FromUtf8Kept("a€" + kept(0xA0)), "a?\xA0");
}

TEST(Cp932Literal, ProgramTextsBecomeCodePageBytes) {
  EXPECT_EQ(Literal("表"), kHyo);
  EXPECT_EQ(Literal("保留中のﾌｧｲﾙも含む(&I)"), FromUtf8Strict("保留中のﾌｧｲﾙも含む(&I)"));
  EXPECT_THROW(Literal("€"), std::logic_error);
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
    const DosIoError error(DosError{row.code});
    EXPECT_EQ(error.code(), DosError{row.code});
    EXPECT_EQ(error.text(), Literal(row.text));
    EXPECT_EQ(DosErrorText(DosError{row.code}), Literal(row.text));
  }
  EXPECT_EQ(OutOfMemoryError().text(), Literal("メモリが足りません"));
  EXPECT_EQ(ProfileWriteError("C:\\%s\\" + kHyo + ".INI").text(),
            "C:\\%s\\" + kHyo + ".INI" + Literal(" に書き込めません"));
}

}  // namespace
}  // namespace ravelko::cp932
