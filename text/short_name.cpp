#include "text/short_name.h"

#include <array>
#include <cstdint>
#include <type_traits>

#include "text/wide_case.h"

namespace ravelko {
namespace {

constexpr std::u16string_view kNotInShortNames = u"\"*+,/:;<=>?[\\]|";
constexpr char kHashDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

// Every character of every name in a folder listing is tested: the ASCII answers are worked out
// once, here, rather than by a search of kNotInShortNames for each character.
constexpr std::array<bool, 0x80> kShortNameChars = [] {
  std::array<bool, 0x80> chars{};
  for (char16_t c = 0x21; c < 0x7F; ++c)
    chars[c] = c != u'.' && kNotInShortNames.find(c) == std::u16string_view::npos;
  return chars;
}();

bool IsShortNameChar(char16_t c) {
  return c < kShortNameChars.size() && kShortNameChars[c];
}

// A character of the name as it stands in a made short name: ASCII upper case, and '_' for every
// character a short name cannot hold (dots and '~' included, so the made name has one '~').
char ShortNameChar(char16_t c) {
  if (!IsShortNameChar(c) || c == u'~') return '_';
  if (c >= u'a' && c <= u'z') return static_cast<char>(c - u'a' + u'A');
  return static_cast<char>(c);
}

// The hash of the whole name with its letters in lower case, over pairs of code units, kept to 16
// bits; each of its three 5-bit groups is one character of the short name.
std::string HashPart(std::u16string_view name) {
  std::uint16_t hash = 0xBEEF;
  const auto step = [&hash](unsigned value) {
    const unsigned h = hash;
    hash = static_cast<std::uint16_t>((h << 3) ^ (h >> 5) ^ value);
  };
  for (std::size_t i = 0; i + 1 < name.size(); ++i)
    step(static_cast<unsigned>(WideLower(name[i])) ^ (static_cast<unsigned>(WideLower(name[i + 1])) << 8));
  step(WideLower(name.back()));
  return {kHashDigits[(hash >> 10) & 0x1F], kHashDigits[(hash >> 5) & 0x1F], kHashDigits[hash & 0x1F]};
}

// Where the extension's dot stands: the last dot, unless it is the name's first character.
std::size_t ExtensionDot(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  return dot == 0 ? std::u16string_view::npos : dot;
}

}  // namespace

namespace {

template <typename Char>
bool IsShortNameOf(std::basic_string_view<Char> name) {
  if (name.empty()) return false;
  const std::size_t dot = name.find(Char('.'));
  const std::size_t baseSize = dot == std::basic_string_view<Char>::npos ? name.size() : dot;
  const std::size_t extensionSize = dot == std::basic_string_view<Char>::npos ? 0 : name.size() - dot - 1;
  if (baseSize == 0 || baseSize > 8 || extensionSize > 3) return false;
  if (dot != std::basic_string_view<Char>::npos && extensionSize == 0) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == dot) continue;
    const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(name[i]));
    if (c >= 0x80 || !IsShortNameChar(static_cast<char16_t>(c))) return false;
  }
  return true;
}

}  // namespace

bool IsShortName(std::string_view utf8Name) {
  return IsShortNameOf(utf8Name);
}

bool IsShortName(std::u16string_view name) {
  return IsShortNameOf(name);
}

std::optional<std::string> WineShortName(std::u16string_view name) {
  if (name.empty() || IsShortName(name)) return std::nullopt;
  const std::size_t dot = ExtensionDot(name);
  const std::u16string_view base = name.substr(0, dot);
  std::string shortName;
  for (std::size_t i = 0; i < base.size() && i < 4; ++i) shortName.push_back(ShortNameChar(base[i]));
  shortName.resize(5, '~');
  shortName += HashPart(name);
  if (dot != std::u16string_view::npos && dot + 1 < name.size()) {
    shortName.push_back('.');
    const std::u16string_view extension = name.substr(dot + 1, 3);
    for (char16_t c : extension) shortName.push_back(ShortNameChar(c));
  }
  return shortName;
}

}  // namespace ravelko
