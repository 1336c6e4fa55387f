#include "callup/display_path.h"

#include "callup/control_picture.h"
#include "platform/cp932_convert.h"

namespace ravelko {
namespace {

// Appends UTF-8 text with its control bytes as pictures. Control bytes convert to themselves and
// no byte of a multi-byte UTF-8 character is below 0x80, so they are found in the converted text.
void AppendWithPictures(std::string_view utf8, std::string& out) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < utf8.size(); ++k) {
    const auto byte = static_cast<unsigned char>(utf8[k]);
    if (!IsControlByte(byte)) continue;
    out.append(utf8.substr(start, k - start));
    out.append(ControlPicture(byte).text());
    start = k + 1;
  }
  out.append(utf8.substr(start));
}

}  // namespace

void AppendDisplayPath(std::string_view path, std::string& out) {
  // The bytes 0x00..0x7F are the same in both code pages, and a byte below 0x80 before the first
  // one above it is a character of its own, so the path's ASCII start is its own UTF-8 and the
  // conversion (which keeps no state from one character to the next) takes over from there.
  std::size_t ascii = 0;
  while (ascii < path.size() && static_cast<unsigned char>(path[ascii]) < 0x80) ++ascii;
  AppendWithPictures(path.substr(0, ascii), out);
  if (ascii < path.size()) AppendWithPictures(cp932::ToUtf8(path.substr(ascii)), out);
}

}  // namespace ravelko
