// Letter case of Windows names as Wine has it: the upper and lower case of each UTF-16 code unit,
// taken from Wine 8.0 (CharUpperBuffW / CharLowerBuffW, which agree with RtlUpcaseUnicodeChar),
// the tables the Wine tests check again against the running peer. Pure.
#pragma once

#include <string>
#include <string_view>

namespace ravelko {

char16_t WideUpper(char16_t c);
char16_t WideLower(char16_t c);

// A host name (UTF-8) with every letter in Wine's upper case: two names are the same Windows name
// with the case ignored when their folded forms are equal. Bytes that are not UTF-8 stay as they are.
std::string FoldHostNameCase(std::string_view utf8);

}  // namespace ravelko
