// DOS wildcard matching of one file name.
//
// '*' matches any run of characters (none included), '?' exactly one character, a double-byte
// character counting as one. ASCII letters match in either case; every other byte must be equal.
// As DOS does, a pattern ending in ".*" also matches a name without a dot (so "*.*" matches
// every name), and one ending in a lone '.' matches the names without a dot ("*." the names with
// no extension).
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/dos_names.h"

namespace ravelko {
namespace {

// A text cut into its characters, each one or two bytes.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t width =
        cp932::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    chars.push_back(text.substr(i, width));
    i += width;
  }
  return chars;
}

char FoldAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameCharacter(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 1) return FoldAscii(a[0]) == FoldAscii(b[0]);
  return a == b;
}

bool IsChar(std::string_view c, char wanted) {
  return c.size() == 1 && c[0] == wanted;
}

// Plain '*' and '?' matching with one backtracking point (the last '*' seen).
bool MatchCharacters(const std::vector<std::string_view>& pattern,
                     const std::vector<std::string_view>& name) {
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && IsChar(pattern[p], '*')) {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (IsChar(pattern[p], '?') || SameCharacter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && IsChar(pattern[p], '*')) ++p;
  return p == pattern.size();
}

}  // namespace

bool DosPatternMatch(std::string_view pattern, std::string_view name) {
  auto patternChars = Characters(pattern);
  const auto nameChars = Characters(name);
  if (MatchCharacters(patternChars, nameChars)) return true;

  bool nameHasDot = false;
  for (auto c : nameChars) nameHasDot = nameHasDot || IsChar(c, '.');
  if (nameHasDot) return false;

  // Without a dot in the name, an empty extension in the pattern (".*" or a closing '.') matches.
  const std::size_t size = patternChars.size();
  if (size >= 2 && IsChar(patternChars[size - 2], '.') && IsChar(patternChars[size - 1], '*')) {
    patternChars.resize(size - 2);
    return MatchCharacters(patternChars, nameChars);
  }
  if (size >= 1 && IsChar(patternChars[size - 1], '.')) {
    patternChars.resize(size - 1);
    return MatchCharacters(patternChars, nameChars);
  }
  return false;
}

}  // namespace ravelko
