// Control bytes shown as the Unicode control pictures (U+2400 ..., U+2421 for DEL), so that a path
// that runs back over zero bytes and line breaks stays on one line of output.
#pragma once

#include <string_view>

namespace ravelko {

constexpr bool IsControlByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// The UTF-8 bytes of the picture of a control byte.
struct ControlPicture {
  explicit constexpr ControlPicture(unsigned char byte)
      : bytes{static_cast<char>(0xE0 | (Code(byte) >> 12)),
              static_cast<char>(0x80 | ((Code(byte) >> 6) & 0x3F)),
              static_cast<char>(0x80 | (Code(byte) & 0x3F))} {}
  constexpr std::string_view text() const { return {bytes, sizeof bytes}; }

 private:
  static constexpr unsigned Code(unsigned char byte) { return byte == 0x7F ? 0x2421u : 0x2400u + byte; }
  char bytes[3];
};

}  // namespace ravelko
