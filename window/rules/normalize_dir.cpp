#include "window/rules/normalize_dir.h"

#include "text/cp932_bytes.h"

namespace ravelko {

std::string NormalizeDirectory(std::string_view text) {
  if (cp932::EndsWithBackslashChar(text) && !text.ends_with(":\\")) text.remove_suffix(1);
  return cp932::AnsiUpper(text);
}

}  // namespace ravelko
