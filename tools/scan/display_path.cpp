#include "tools/scan/display_path.h"

#include "platform/common/cp932_convert.h"
#include "text/control_picture.h"

namespace ravelko {

void AppendDisplayPath(std::string_view path, std::string& out) {
  // The bytes 0x00..0x7F are the same in both code pages, and a byte below 0x80 before the first
  // one above it is a character of its own, so the path's ASCII start is its own UTF-8 and the
  // conversion (which keeps no state from one character to the next) takes over from there.
  std::size_t ascii = 0;
  while (ascii < path.size() && static_cast<unsigned char>(path[ascii]) < 0x80) ++ascii;
  AppendShownText(path.substr(0, ascii), out);
  if (ascii < path.size()) AppendShownText(cp932::ToUtf8(path.substr(ascii)), out);
}

}  // namespace ravelko
