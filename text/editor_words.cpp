#include "text/editor_words.h"

#include "text/cp932_bytes.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

constexpr bool IsWordSeparator(unsigned char byte) {
  // Second bytes in code page 932 start at 0x40, so a bytewise search for these separators or for
  // '"' cannot hit half a character.
  return byte >= 1 && byte <= 32;
}

// True when the word's last component (after its last '\', '/' or ':') holds no dot.
bool LastComponentHasNoEnding(std::string_view word) {
  return cp932::FindChar(cp932::SplitAtChars(word, "\\/:").back(), ".") == std::string_view::npos;
}

}  // namespace

std::vector<std::string> SplitCommandWords(std::string_view text) {
  text = UpToZero(text);
  std::vector<std::string> words;
  std::size_t k = 0;
  while (k < text.size()) {
    while (k < text.size() && IsWordSeparator(static_cast<unsigned char>(text[k]))) ++k;
    const std::size_t start = k;
    while (k < text.size() && !IsWordSeparator(static_cast<unsigned char>(text[k]))) ++k;
    if (k > start) words.emplace_back(text.substr(start, k - start));
  }
  return words;
}

std::size_t ProgramWordEnd(std::string_view text) {
  text = UpToZero(text);
  std::size_t k = 0;
  while (k < text.size() && IsWordSeparator(static_cast<unsigned char>(text[k]))) ++k;
  if (k < text.size() && text[k] == '"') {
    const std::size_t close = text.find('"', k + 1);
    // The word ends at the closing quote even with no separator after it: "a b"c d gives the
    // program a b and the arguments c and d.
    return close == std::string_view::npos ? text.size() : close + 1;
  }
  while (k < text.size() && !IsWordSeparator(static_cast<unsigned char>(text[k]))) ++k;
  return k;
}

EditorWords SplitEditorText(std::string_view text) {
  text = UpToZero(text);
  const std::size_t end = ProgramWordEnd(text);
  std::string_view first = text.substr(0, end);
  while (!first.empty() && IsWordSeparator(static_cast<unsigned char>(first.front()))) first.remove_prefix(1);
  if (!first.empty() && first.front() == '"') {
    first.remove_prefix(1);
    // A lone '"' is already empty here, and an unclosed quote has no second one to drop.
    if (!first.empty() && first.back() == '"') first.remove_suffix(1);
  }
  return EditorWords{std::string(first), SplitCommandWords(text.substr(end))};
}

std::vector<std::string> ProgramNameForms(std::string_view word) {
  std::vector<std::string> forms{std::string(word)};
  if (word.size() > 4) {
    const std::string_view stem = word.substr(0, word.size() - 4);
    // The stem must still end in a name of its own, not in a separator or a lead byte.
    const auto last = static_cast<unsigned char>(stem.back());
    const bool stemIsName = cp932::LastCharStart(stem) == stem.size() - 1 && !cp932::IsLeadByte(last) &&
                            last != '\\' && last != ':';
    const auto isEnding = [&](std::string_view ending) { return cp932::EndsWithIgnoringCase(word, ending); };
    if ((isEnding(".EXE") || isEnding(".COM") || isEnding(".BAT") || isEnding(".PIF")) && stemIsName)
      forms.emplace_back(stem);
  }
  if (!word.empty() && LastComponentHasNoEnding(word)) {
    // Appended only after a character of a name: not after a separator or a lone lead byte.
    const std::size_t lastStart = cp932::LastCharStart(word);
    const auto last = static_cast<unsigned char>(word[lastStart]);
    const bool afterName = lastStart + 2 == word.size() ||
                           (!cp932::IsLeadByte(last) && last != '\\' && last != ':' && last != '/');
    if (afterName) forms.push_back(std::string(word) + ".EXE");
  }
  return forms;
}

}  // namespace ravelko
