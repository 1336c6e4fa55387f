// The short (8.3) name Wine gives a Windows name that is not a short name itself, as a 16-bit
// program under Wine sees it ("Program Files" is PROG~FBU): up to four characters of the name
// before its last dot, '~' up to five, three characters of a hash of the whole name, and up to
// three characters of the extension. Pure; worked out from Wine 8.0's answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravelko {

// True when the name is a short name as it stands: 1 to 8 characters, at most one dot (not the
// first character) followed by at most 3 characters, and only characters of the 8.3 set (ASCII,
// no blank and none of "*+,/:;<=>?[\]|). Letter case does not count.
bool IsShortName(std::u16string_view name);
// The same for a UTF-8 name: a byte of 0x80 or above (any character beyond ASCII) is never short.
bool IsShortName(std::string_view utf8Name);

// The short name Wine makes for a name that is not one (ASCII, upper case); nullopt for a name
// that is its own short name, and for the empty name.
std::optional<std::string> WineShortName(std::u16string_view name);

}  // namespace ravelko
