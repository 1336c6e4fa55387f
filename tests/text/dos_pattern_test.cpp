#include "text/dos_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace ravelko {
namespace {

TEST(DosPatternMatch, WildcardsTable) {
  const std::string hyo = "\x95\x5C";   // 表, second byte 0x5C
  const std::string kana = "\x82\xA0";  // あ
  const struct {
    std::string pattern, name;
    bool match;
  } rows[] = {
      {"*.*", "A.TXT", true},
      {"*.*", "README", true},  // also a name without a dot
      {"*.*", ".PROFILE", true},
      {"*", "A.B.C", true},
      {"*.TXT", "A.TXT", true},
      {"*.TXT", "a.txt", true},  // ASCII letter case ignored
      {"*.txt", "A.STX", false},
      {"*.TXT", "A.TXT.BAK", false},
      {"A*.*", "ABC", true},
      {"A.*", "A", true},
      {"A.*", "AB", false},
      {"*.", "README", true},  // a closing dot: names without an extension
      {"*.", "A.TXT", false},
      {"?.TXT", "A.TXT", true},
      {"?.TXT", "AB.TXT", false},
      {"?.TXT", ".TXT", false},  // '?' is exactly one character
      {"??", kana + "x", true},  // a double-byte character is one character
      {"?", kana, true},
      {"?", "ab", false},
      {"*" + hyo + ".TXT", "MAIL" + hyo + ".TXT", true},
      {hyo + "*", hyo + "A", true},
      {"\x95\x7C*", hyo, false},        // double-byte characters compare byte for byte
      {"\x82\x61", "\x82\x41", false},  // a trail byte that looks like a letter is not folded
      {"A*B*C", "AXXBYYC", true},
      {"A*B*C", "AXXBYY", false},
      {"*AB", "AAB", true},
      {"", "", true},
      {"", "A", false},
      {"A.TXT", "A.TXT", true},
      {"A.TXT", "A.TXTX", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(DosPatternMatch(row.pattern, row.name), row.match) << row.pattern << " / " << row.name;
}

}  // namespace
}  // namespace ravelko
