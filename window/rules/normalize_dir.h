// The directory normal form the window shows and keeps (cp932).
#pragma once

#include <string>
#include <string_view>

namespace ravelko {

// Upper case (ANSI), without a trailing backslash unless the text is a drive root ('C:\'). A 0x5C
// byte that is the second byte of a double-byte character is no backslash and stays.
std::string NormalizeDirectory(std::string_view text);

}  // namespace ravelko
