/*
 * Scans the text once and copies it in runs: at each control character the untouched bytes before
 * it are appended first, then its visible form, and the last run goes out after the loop.
 */
#include "text/control_picture.h"

#include <cstdio>

#include "text/utf8_sequence.h"

namespace ravelko {
namespace {

void AppendEscape(const char* format, unsigned value, std::string& out) {
  // Room for the longer form, "<U+0085>": 8 characters and the terminating zero.
  char escape[12];
  const int length = std::snprintf(escape, sizeof escape, format, value);
  out.append(escape, static_cast<std::size_t>(length));
}

}  // namespace

void AppendShownText(std::string_view utf8, std::string& out) {
  std::size_t start = 0;  // the first byte not yet appended
  std::size_t k = 0;
  while (k < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[k]);
    if (byte < 0x80) {
      if (IsControlByte(byte)) {
        out.append(utf8.substr(start, k - start));
        out.append(ControlPicture(byte).text());
        start = k + 1;
      }
      ++k;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(utf8.substr(k));  // 0: no character
    // U+0080 .. U+009F are C2 80 .. C2 9F.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(utf8[k + 1]) < 0xA0;
    // C2 85 shows as <U+0085>, a lone 85 as <0x85>; a stray byte from A0 up stays in the run.
    const bool strayC1 = length == 0 && byte < 0xA0;
    if (c1 || strayC1) {
      out.append(utf8.substr(start, k - start));
      if (c1)
        AppendEscape("<U+%04X>", static_cast<unsigned char>(utf8[k + 1]), out);
      else
        AppendEscape("<0x%02X>", byte, out);
      start = k + (c1 ? 2 : 1);
    }
    // A byte that begins no character counts as one, so the loop always advances.
    k += length == 0 ? 1 : length;
  }
  out.append(utf8.substr(start));
}

std::string ShownText(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  AppendShownText(utf8, shown);
  return shown;
}

}  // namespace ravelko
