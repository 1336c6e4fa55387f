// DOS wildcard matching of one file name (both in code page 932).
//
// '*' matches any run of characters (none included), '?' exactly one character, a double-byte
// character counting as one. ASCII letters match in either case; every other byte must be equal.
// As DOS does, a pattern ending in ".*" also matches a name without a dot (so "*.*" matches
// every name), and one ending in a lone '.' matches the names without a dot ("*." the names with
// no extension).
#pragma once

#include <string_view>

namespace ravelko {

bool DosPatternMatch(std::string_view pattern, std::string_view name);

}  // namespace ravelko
