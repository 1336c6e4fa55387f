// UTF-8 as bytes: how many bytes the character at the start of a text takes. Pure.
#pragma once

#include <cstddef>
#include <string_view>

namespace ravelko {

// The length of the UTF-8 character `text` begins with: 1 for an ASCII byte; 2 to 4 for a lead
// byte C2..F4 followed by the continuation bytes it announces; 0 where the bytes form no character
// (an empty text, a continuation byte, C0, C1, F5..FF, a lead byte without its continuation bytes).
constexpr std::size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace ravelko
