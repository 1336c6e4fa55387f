// Short texts: byte strings of at most 255 bytes, as the old run time kept them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ravelko {

inline constexpr std::size_t kShortTextMax = 255;

// Cuts a text at 255 bytes (a byte cut, as the run time made it).
inline std::string CutShort(std::string_view text) {
  return std::string(text.substr(0, kShortTextMax));
}

// Joining short texts cuts the result at 255 bytes.
inline std::string JoinShort(std::string_view a, std::string_view b) {
  std::string joined(a.substr(0, kShortTextMax));
  joined.append(b.substr(0, kShortTextMax - joined.size()));
  return joined;
}

// Where a short text is handed to the system it is zero-terminated: a zero byte inside ends it.
inline std::string_view UpToZero(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace ravelko
