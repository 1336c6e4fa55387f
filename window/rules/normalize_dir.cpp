/*
 * Host paths keep their case; all other text is treated as cp932 and case-folded.
 */
#include "window/rules/normalize_dir.h"

#include "text/cp932_bytes.h"
#include "text/host_path.h"

namespace ravelko {

std::string NormalizeDirectory(std::string_view text) {
  if (IsHostPath(text)) {
    if (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
  }
  // 'C:\' stays whole, because 'C:' alone names the drive's current directory.
  if (cp932::EndsWithBackslashChar(text) && !text.ends_with(":\\")) text.remove_suffix(1);
  return cp932::AnsiUpper(text);
}

std::string LogDirectoryStored(std::string_view shown) {
  return IsHostPath(shown) ? std::string(shown) : cp932::AnsiLower(shown);
}

}  // namespace ravelko
