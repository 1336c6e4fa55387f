/*
 * Searches, splits, compares and changes the case of code page 932 text without taking the second
 * byte of a character for an ASCII one. Apart from AsciiUpper and AsciiLower, the public functions
 * rest on ForEachChar, which steps forward by CharWidth and hands each index and width to a lambda
 * that keeps its result in captured locals. The walk must start at the front even when the last
 * match is wanted, because a byte such as 0x5C does not show by itself whether it is a character
 * or a trail byte. Returned string_views point into the caller's text, which must outlive them.
 */
#include "text/cp932_bytes.h"

#include <algorithm>

namespace ravelko::cp932 {
namespace {

// Calls visit(start, width) for each character, from the start; stops early when it returns false.
template <typename Visit>
void ForEachChar(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t width = CharWidth(text, i);
    if (!visit(i, width)) return;
    i += width;
  }
}

// The sets looked for are a byte or two (separators, wildcards): a plain loop, where find() would
// call memchr once for every character of the text.
bool IsOneOf(std::string_view text, std::size_t i, std::size_t width, std::string_view chars) {
  // A double-byte character can't match: 表 is 95 5C, and its 5C would otherwise pass for a
  // backslash.
  if (width != 1) return false;
  for (char c : chars)
    if (text[i] == c) return true;
  return false;
}

template <char (*Change)(char)>
std::string AnsiCase(std::string_view text) {
  std::string out(text);
  ForEachChar(out, [&](std::size_t i, std::size_t width) {
    // Changing the text during its own walk is sound: a letter only becomes another letter, never
    // a lead byte, so later widths stay the same.
    if (width == 1) out[i] = Change(out[i]);
    return true;
  });
  return out;
}

template <char (*Change)(char)>
std::string AsciiCase(std::string_view text) {
  std::string out(text);
  // Trail bytes change too: 83 61 becomes 83 41, a different character.
  std::transform(out.begin(), out.end(), out.begin(), Change);
  return out;
}

}  // namespace

std::string AnsiUpper(std::string_view text) {
  return AnsiCase<AsciiUpper>(text);
}
std::string AnsiLower(std::string_view text) {
  return AnsiCase<AsciiLower>(text);
}

std::string AsciiUpper(std::string_view text) {
  return AsciiCase<AsciiUpper>(text);
}
std::string AsciiLower(std::string_view text) {
  return AsciiCase<AsciiLower>(text);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  bool equal = true;
  ForEachChar(a, [&](std::size_t i, std::size_t width) {
    // Only a is walked. Its boundaries hold for b as well, since everything before i has already
    // matched and letter case never touches a lead byte.
    equal = width == 2 ? a.substr(i, 2) == b.substr(i, 2) : AsciiUpper(a[i]) == AsciiUpper(b[i]);
    return equal;
  });
  return equal;
}

std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  ForEachChar(text, [&](std::size_t i, std::size_t width) {
    chars.push_back(text.substr(i, width));
    return true;
  });
  return chars;
}

std::size_t FindChar(std::string_view text, std::string_view chars) {
  std::size_t found = std::string_view::npos;
  ForEachChar(text, [&](std::size_t i, std::size_t width) {
    if (IsOneOf(text, i, width, chars)) found = i;
    // Returning false at the first hit ends the walk.
    return found == std::string_view::npos;
  });
  return found;
}

std::size_t FindLastChar(std::string_view text, std::string_view chars) {
  std::size_t found = std::string_view::npos;
  ForEachChar(text, [&](std::size_t i, std::size_t width) {
    if (IsOneOf(text, i, width, chars)) found = i;
    // The walk goes on, so a later hit overwrites an earlier one.
    return true;
  });
  return found;
}

std::vector<std::string_view> SplitAtChars(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t partStart = 0;
  ForEachChar(text, [&](std::size_t i, std::size_t width) {
    if (IsOneOf(text, i, width, separators)) {
      parts.push_back(text.substr(partStart, i - partStart));
      partStart = i + 1;
    }
    return true;
  });
  // The rest after the last separator is added outside the walk, so an empty text gives one empty
  // part.
  parts.push_back(text.substr(partStart));
  return parts;
}

std::size_t LastCharStart(std::string_view text) {
  std::size_t last = std::string_view::npos;
  ForEachChar(text, [&](std::size_t i, std::size_t) {
    last = i;
    return true;
  });
  return last;
}

bool EndsWithBackslashChar(std::string_view text) {
  const std::size_t last = LastCharStart(text);
  // For 95 5C the last start is 0, and 0 + 1 is not the size 2, so the trail byte is not taken for
  // a backslash.
  return last != std::string_view::npos && last + 1 == text.size() && text[last] == '\\';
}

bool EndsInLoneLeadByte(std::string_view text) {
  const std::size_t last = LastCharStart(text);
  return last != std::string_view::npos && last + 1 == text.size() &&
         IsLeadByte(static_cast<unsigned char>(text[last]));
}

std::string DirectoryPart(std::string_view path) {
  std::size_t end = 0;
  ForEachChar(path, [&](std::size_t i, std::size_t width) {
    // The separator itself is kept: C:\A\B.TXT ends at 5 and gives C:\A\, while C:X gives C:.
    if (IsOneOf(path, i, width, "\\:")) end = i + 1;
    return true;
  });
  return std::string(path.substr(0, end));
}

}  // namespace ravelko::cp932
