// UTF-8 host names as the UTF-16 code units Windows names are made of, and back. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravelko {

// nullopt for bytes that are not well-formed UTF-8 (overlong forms and surrogates included).
std::optional<std::u16string> Utf16FromUtf8(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace ravelko
