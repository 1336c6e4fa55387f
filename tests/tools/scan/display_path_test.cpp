// The shown form of a path: the ASCII start copied as it is, the rest converted, against the
// whole path converted and its control bytes replaced afterwards.
#include "tools/scan/display_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/common/cp932_convert.h"
#include "text/control_picture.h"

namespace ravelko {
namespace {

using namespace std::string_literals;

// The whole path through the conversion, then each control byte as its picture.
std::string ConvertedWhole(std::string_view path) {
  std::string shown;
  for (const char c : cp932::ToUtf8(path)) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControlByte(byte))
      shown += ControlPicture(byte).text();
    else
      shown += c;
  }
  return shown;
}

std::string Shown(std::string_view path) {
  std::string out;
  AppendDisplayPath(path, out);
  return out;
}

TEST(DisplayPath, ShowsThePathInUtf8WithControlPictures) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string path, shown;
  } rows[] = {
      {"", ""},
      {"C:\\MAIL\\A.STX", "C:\\MAIL\\A.STX"},
      {"C:\\A.TXT\0\n\tREL.STX"s, "C:\\A.TXT␀␊␉REL.STX"},
      {"\x1F\x7F~\\", "␟␡~\\"},
      {"C:\\MAIL\\\x95\x5C.TXT", "C:\\MAIL\\表.TXT"},  // the trail byte 0x5C is no backslash
      {"\x95\x5C\\A.TXT", "表\\A.TXT"},
      {"C:\\\xB1\xDF\\A.TXT\0X"s, "C:\\ｱﾟ\\A.TXT␀X"},  // half-width katakana
      {"C:\\\x80\\A.TXT", "C:\\" + fffd + "\\A.TXT"},  // a byte that converts to nothing
      {"C:\\\x81\nA.TXT", "C:\\" + fffd + "␊A.TXT"},   // a lead byte before a control byte
      {"C:\\\x81 A.TXT", "C:\\" + fffd + " A.TXT"},    // before an impossible trail byte
      {"C:\\A.TXT\x81", "C:\\A.TXT" + fffd},           // at the end
      {std::string(255, 'A'), std::string(255, 'A')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(cp932::ToUtf8(row.path));
    EXPECT_EQ(Shown(row.path), row.shown);
    EXPECT_EQ(Shown(row.path), ConvertedWhole(row.path));
  }
}

// Every pair of bytes, after an ASCII start and before an ASCII end: where the copied start ends
// and the conversion takes over, the shown text is that of the whole path converted.
TEST(DisplayPath, EveryBytePairShowsAsTheWholePathConverted) {
  int differing = 0;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string path = "C:\\"s + static_cast<char>(first) + static_cast<char>(second) + "X.TXT";
      if (Shown(path) != ConvertedWhole(path) && ++differing <= 5)
        ADD_FAILURE() << "bytes " << first << " " << second;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(DisplayPath, AppendsToWhatTheOutputHolds) {
  std::string out = "12\t";
  AppendDisplayPath("C:\\A.TXT", out);
  AppendDisplayPath("\t\x95\x5C", out);
  EXPECT_EQ(out, "12\tC:\\A.TXT␉表");
}

}  // namespace
}  // namespace ravelko

namespace ravelko {
namespace {

// Every line the programs print goes through this one rule: C0 controls and DEL as pictures, C1
// controls as "<U+00XX>", a byte 0x80..0x9F outside any UTF-8 character as "<0xXX>"; every other
// character, valid or not, as it is.
TEST(ShownText, ControlCharactersBecomeVisible) {
  const struct {
    std::string text, shown;
  } rows[] = {
      {"", ""},
      {"plain C:\\A.TXT", "plain C:\\A.TXT"},
      {"\x1B]0;title\a", "␛]0;title␇"},
      {"a\r\nb\tc\x7F", "a␍␊b␉c␡"},
      {std::string("x\0y", 3), "x␀y"},
      {"\xC2\x85 \xC2\x9B[2J \xC2\x80", "<U+0085> <U+009B>[2J <U+0080>"},
      {"\xC2\xA0\xC3\xA9表\xF0\x9F\x98\x80", "\xC2\xA0\xC3\xA9表\xF0\x9F\x98\x80"},  // not controls
      {"\x9B[31m", "<0x9B>[31m"},                                                    // an 8-bit CSI
      {"\x85\xA0\xFF", "<0x85>\xA0\xFF"},                                            // stray bytes
      {"\xE8\x9B", "\xE8<0x9B>"},  // a cut character: its continuation byte stands alone
      {"\xC2", "\xC2"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ShownText(row.text), row.shown) << row.shown;
    std::string appended = "12\t";
    AppendShownText(row.text, appended);
    EXPECT_EQ(appended, "12\t" + row.shown);
  }
}

}  // namespace
}  // namespace ravelko
