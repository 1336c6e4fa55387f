#include "text/dos_pattern.h"

#include <cstddef>
#include <vector>

#include "text/cp932_bytes.h"

namespace ravelko {
namespace {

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
    } else if (p < pattern.size() &&
               (IsChar(pattern[p], '?') || cp932::EqualIgnoringCase(pattern[p], name[n]))) {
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
  auto patternChars = cp932::Characters(pattern);
  const auto nameChars = cp932::Characters(name);
  if (MatchCharacters(patternChars, nameChars)) return true;

  bool nameHasDot = false;
  for (auto c : nameChars) nameHasDot = nameHasDot || IsChar(c, '.');
  if (nameHasDot) return false;

  // Without a dot in the name, an empty extension in the pattern (".*" or a closing '.') matches.
  const std::size_t size = patternChars.size();
  if (size >= 2 && IsChar(patternChars[size - 2], '.') && IsChar(patternChars[size - 1], '*')) {
    // *.* on README fails at first for want of a dot, then matches as *.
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
