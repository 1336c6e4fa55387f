// Text for a terminal: every control character shown as something visible, so that a name read
// from a list, a host folder or the settings can neither split a line of output nor send the
// terminal a command (ESC ] 0 ; ... BEL would retitle it). One rule for every line the programs
// print: C0 controls and DEL become the Unicode control pictures (U+2400 ..., U+2421 for DEL), a C1
// control (U+0080 .. U+009F) becomes "<U+0085>", and a byte 0x80 .. 0x9F that is no part of a
// UTF-8 character (which an 8-bit terminal would take for a C1 control) becomes "<0x85>".
#pragma once

#include <string>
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

// Appends `utf8` to `out` with its control characters shown as above; everything else is copied.
void AppendShownText(std::string_view utf8, std::string& out);

// The same as a text of its own.
std::string ShownText(std::string_view utf8);

}  // namespace ravelko
