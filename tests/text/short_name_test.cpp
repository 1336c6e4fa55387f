#include "text/short_name.h"

#include <gtest/gtest.h>

#include "text/utf16_text.h"

namespace ravelko {
namespace {

std::optional<std::string> ShortOf(const char* utf8) {
  return WineShortName(*Utf16FromUtf8(utf8));
}

// Wine 8.0's own answers (winepath -s); the Wine tests ask the running peer again.
TEST(WineShortName, AsWineMakesThem) {
  const struct {
    const char* name;
    const char* shortName;
  } rows[] = {
      {"Program Files", "PROG~FBU"},
      {"Long Folder Name", "LONG~ZAT"},
      {"notes for sending.txt", "NOTE~EFN.TXT"},
      {"abcdefghi", "ABCD~GDH"},
      {"AbcDefGhi", "ABCD~GDH"},  // the hash ignores the case
      {"abcdefghi.txt", "ABCD~0SH.TXT"},
      {"a b", "A_B~~GOE"},
      {"a.b.c", "A_B~~54C.C"},
      {"ab.cdef", "AB~~~52F.CDE"},
      {"x.longext", "X~~~~RUN.LON"},
      {"a[1].txt", "A_1_~CJC.TXT"},
      {"ab,c", "AB_C~V1U"},
      {"a.b+", "A~~~~FAG.B_"},
      {".hidden", "_HID~45N"},  // a first dot is no extension
      {"..x", "_~~~~WV4.X"},
      {"~~~~~~~~~", "____~NCV"},
      {"abc .t", "ABC_~4ZI.T"},
      {"café.txt", "CAF_~CRT.TXT"},
      {"résumé", "R_SU~RT4"},
      {"Ω.txt", "_~~~~1G3.TXT"},
      {"ÄÖÜ", "___~~4TI"},
      {"表表表表.txt", "____~3E4.TXT"},  // kanji are never short, however few
      {"表表表表表表表表表表.txt", "____~VFZ.TXT"},
      {"ａｂｃ.TXT", "___~~PB1.TXT"},
  };
  for (const auto& row : rows) EXPECT_EQ(ShortOf(row.name).value_or("(none)"), row.shortName) << row.name;
}

TEST(WineShortName, NamesThatAreShortAlreadyHaveNoOther) {
  for (const char* name : {"lower.txt", "Ab~1", "abcdefgh.tx~", "abcdefgh", "aaaaaaaa.aaa", "~", "a!b",
                           "a.b_", "a@b", "a{b}", "a-b"}) {
    EXPECT_FALSE(ShortOf(name).has_value()) << name;
    EXPECT_TRUE(IsShortName(std::string_view(name))) << name;  // the UTF-8 form agrees
  }
  for (const char* name : {"Program Files", "café.txt", "表.txt", "a.b.c", ".a", "abcdefghi", "a.abcd", ""})
    EXPECT_FALSE(IsShortName(std::string_view(name))) << name;
  // The edges of the characters a short name holds: controls, DEL, the first beyond ASCII, and
  // the punctuation Wine leaves out.
  for (const std::u16string_view name :
       {u"a\u0001", u"a\u001F.t", u"a\u007F", u"a\u0080", u"a\u00FF.t", u"a\"b", u"a*b", u"a/b", u"a:b",
        u"a;b", u"a<b", u"a=b", u"a>b", u"a?b", u"a\\b", u"a]b", u"a|b"})
    EXPECT_FALSE(IsShortName(name)) << static_cast<int>(name[1]);
  EXPECT_FALSE(WineShortName(u"").has_value());
}

}  // namespace
}  // namespace ravelko
