// Code page 932 (Shift-JIS as Windows has it) as bytes: which byte starts a double-byte character,
// the one walk by characters every rule here is built on, and the letter-case rules. Pure: no
// conversion to or from the host's UTF-8 (that is platform/common/cp932_convert.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko::cp932 {

// True for a byte that starts a double-byte character (0x81..0x9F, 0xE0..0xFC).
constexpr bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Width in bytes of the character starting at index i: a lead byte with a byte after it makes a
// double-byte character; a lone lead byte at the end stands alone.
constexpr std::size_t CharWidth(std::string_view text, std::size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// True for the letters a-z / A-Z.
constexpr bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when every byte is below 0x80: the text is the same in code page 932 and in UTF-8.
constexpr bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The ASCII letter case of one byte: only a-z / A-Z change.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The system's case conversions: ASCII letters only, walking from the start so that the second byte
// of a double-byte character is never changed.
std::string AnsiUpper(std::string_view text);
std::string AnsiLower(std::string_view text);

// Only the letters a-z / A-Z change, every byte looked at alone (no lead-byte walk).
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

// Equal with ASCII letter case ignored in the characters of one byte; a double-byte character must
// be equal as it is (its second byte never matches a letter of another case).
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// True if the text ends in `ending` with ASCII letter case ignored, `ending` being characters of
// one byte that begin with one no second byte can be (an extension with its dot, ".EXE"): then each
// byte of the text's end is a character of its own, and EqualIgnoringCase reduces to a byte
// comparison, inline for the scanner, which asks at every dot of a list.
constexpr bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  text.remove_prefix(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i)
    if (AsciiUpper(text[i]) != AsciiUpper(ending[i])) return false;
  return true;
}

// The text cut into its characters, each one or two bytes.
std::vector<std::string_view> Characters(std::string_view text);

// Index of the first character of one byte that is one of `chars` (trail bytes never count); npos
// when there is none.
std::size_t FindChar(std::string_view text, std::string_view chars);

// Index of the last character of one byte that is one of `chars` (trail bytes never count); npos
// when there is none.
std::size_t FindLastChar(std::string_view text, std::string_view chars);

// The parts between the characters of one byte that are one of `separators` (empty parts included:
// n separators give n + 1 parts).
std::vector<std::string_view> SplitAtChars(std::string_view text, std::string_view separators);

// Index of the last byte that starts a character, walking from the start; npos for an empty text.
std::size_t LastCharStart(std::string_view text);

// True if the text's last character is the single-byte backslash (not a 0x5C trail byte).
bool EndsWithBackslashChar(std::string_view text);

// True if the text ends in a lead byte with no byte after it.
bool EndsInLoneLeadByte(std::string_view text);

// The directory part: up to and including the last backslash or colon that is a character of its
// own (trail bytes never count); empty if there is none.
std::string DirectoryPart(std::string_view path);

}  // namespace ravelko::cp932
