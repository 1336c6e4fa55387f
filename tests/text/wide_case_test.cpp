/*
 * Checks case mapping of single UTF-16 units in both directions, then the folding of whole UTF-8
 * names, where two spellings match when their folded forms are equal.
 */
#include "text/wide_case.h"

#include <gtest/gtest.h>

namespace ravelko {
namespace {

TEST(WideCase, LettersBeyondAsciiAsWineHasThem) {
  const struct {
    char16_t lower;
    char16_t upper;
  } rows[] = {
      {u'a', u'A'}, {u'z', u'Z'},   {u'é', u'É'},   {u'ÿ', u'Ÿ'}, {u'ω', u'Ω'}, {u'ф', u'Ф'},
      {u'ё', u'Ё'}, {u'ａ', u'Ａ'}, {u'ｚ', u'Ｚ'}, {u'ā', u'Ā'}, {u'ⅰ', u'Ⅰ'}, {u'ⓐ', u'Ⓐ'},
  };
  // Each row is checked both ways, so it may only hold letters that map back to each other; ı and
  // ß stay as they are under WideUpper and belong in the loop below.
  for (const auto& row : rows) {
    EXPECT_EQ(WideUpper(row.lower), row.upper) << static_cast<int>(row.lower);
    EXPECT_EQ(WideLower(row.upper), row.lower) << static_cast<int>(row.upper);
  }
  // Unchanged: digits, kana, kanji, the upper case itself, and letters Wine gives no other case.
  for (char16_t c : {u'1', u'ア', u'表', u'A', u'Ａ', u'ı', u'ß'})
    EXPECT_EQ(WideUpper(c), c) << static_cast<int>(c);
}

TEST(WideCase, HostNamesFoldAlike) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"ＡＢＣ.txt", "ａｂｃ.TXT", true},
      {"Café", "CAFÉ", true},
      {"Ωmega", "ωMEGA", true},
      {"Log", "LOG", true},
      {"表.txt", "表.TXT", true},
      {"a", "b", false},
      {"ア", "ｱ", false},
      {"\xff", "\xff", true},  // not UTF-8: left as it is
  };
  for (const auto& row : rows)
    EXPECT_EQ(FoldHostNameCase(row.a) == FoldHostNameCase(row.b), row.same) << row.a;
}

}  // namespace
}  // namespace ravelko
