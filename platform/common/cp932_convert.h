// Code page 932 (Shift-JIS as Windows has it) to and from the host's UTF-8, at the host boundary.
// The byte rules of the code page itself are text/cp932_bytes.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravelko::cp932 {

// Strict conversions: nullopt when any byte run does not convert (a file name that cannot exist).
std::optional<std::string> ToUtf8Strict(std::string_view cp932);
std::optional<std::string> FromUtf8Strict(std::string_view utf8);

// Lossy conversions for display: a byte that does not convert becomes U+FFFD (to UTF-8) or '?'
// (from UTF-8), and conversion goes on with the next byte.
std::string ToUtf8(std::string_view cp932);
std::string FromUtf8(std::string_view utf8);

// Lossless conversions for a text the user may edit and the program keeps (the edit boxes): every
// character comes back as the same bytes. A byte that starts no character which comes back as
// itself (0x80, 0xA0, 0xFD..0xFF, a lead byte with an invalid trail or none, a character the code
// page has twice, such as NEC's and IBM's forms of one kanji) is kept as one private-use character,
// U+F700 plus the byte, which code page 932 does not use; FromUtf8Kept turns it back into that
// byte, and any other character code page 932 lacks into '?'.
std::string ToUtf8Kept(std::string_view cp932);
std::string FromUtf8Kept(std::string_view utf8);

// A text of the program's own, written in UTF-8 in the source, as code page 932 bytes. Converted
// once per call; the literal must convert (a program fault otherwise).
std::string Literal(std::string_view utf8);

}  // namespace ravelko::cp932
