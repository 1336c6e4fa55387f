// Code page 932 (Shift-JIS as Windows has it): the byte rules the program's texts follow, and the
// conversion to and from the host's UTF-8 at the host boundary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravelko::cp932 {

// True for a byte that starts a double-byte character (0x81..0x9F, 0xE0..0xFC).
constexpr bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The system's case conversions: ASCII letters only, walking from the start so that the second byte
// of a double-byte character is never changed.
std::string AnsiUpper(std::string_view text);
std::string AnsiLower(std::string_view text);

// Only the letters a-z / A-Z change, every byte looked at alone (no lead-byte walk).
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

// Strict conversions: nullopt when any byte run does not convert (a file name that cannot exist).
std::optional<std::string> ToUtf8Strict(std::string_view cp932);
std::optional<std::string> FromUtf8Strict(std::string_view utf8);

// Lossy conversions for display: a byte that does not convert becomes U+FFFD (to UTF-8) or '?'
// (from UTF-8), and conversion goes on with the next byte.
std::string ToUtf8(std::string_view cp932);
std::string FromUtf8(std::string_view utf8);

// A text of the program's own, written in UTF-8 in the source, as code page 932 bytes. Converted
// once per call; the literal must convert (a program fault otherwise).
std::string Literal(std::string_view utf8);

// Index of the last byte that starts a character, walking from the start; npos for an empty text.
std::size_t LastCharStart(std::string_view text);

// True if the text's last character is the single-byte backslash (not a 0x5C trail byte).
bool EndsWithBackslashChar(std::string_view text);

// The directory part: up to and including the last backslash or colon that is a character of its
// own (trail bytes never count); empty if there is none.
std::string DirectoryPart(std::string_view path);

}  // namespace ravelko::cp932
