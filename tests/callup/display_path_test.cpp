// The shown form of a path: the ASCII start copied as it is, the rest converted, against the
// whole path converted and its control bytes replaced afterwards.
#include "callup/display_path.h"

#include <gtest/gtest.h>

#include <string>

#include "callup/control_picture.h"
#include "platform/cp932_convert.h"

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
