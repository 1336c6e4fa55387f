#include "text/editor_text.h"

#include "text/cp932_bytes.h"
#include "text/editor_words.h"
#include "text/host_path.h"

namespace ravelko {
namespace {

std::string WithProgramWord(std::string_view text, std::string (*convert)(std::string_view)) {
  const std::size_t end = ProgramWordEnd(text);
  // Tested on the split program, because the raw text may have blanks or a quote before the '/'.
  if (IsHostPath(SplitEditorText(text).program)) return std::string(text);
  return convert(text.substr(0, end)) + std::string(text.substr(end));
}

// An editor that takes an encoding: its option words and how its arguments would already give one.
struct EncodingRule {
  std::string_view program;
  std::vector<std::string_view> option;   // the words added
  std::vector<std::string_view> givenBy;  // a word beginning with one of these gives an encoding
  std::string_view givenWithin;           // or a word holding this text (empty: none)
};

const std::vector<EncodingRule>& EncodingRules() {
  // Each editor's own name among those its --list-encodings gives: mousepad knows SHIFT_JIS but not
  // CP932 (which it ignores), gedit and pluma know CP932 itself. Qt's codec for kate and kwrite is
  // Shift_JIS. vim reads with the first of 'fileencodings' that fits, emacs
  // prefers the coding system for what it detects.
  static const std::vector<EncodingRule> rules{
      {"mousepad", {"--encoding=SHIFT_JIS"}, {"--encoding", "-e"}, {}},
      {"gedit", {"--encoding=CP932"}, {"--encoding"}, {}},
      {"pluma", {"--encoding=CP932"}, {"--encoding"}, {}},
      {"xed", {"--encoding=CP932"}, {"--encoding"}, {}},
      {"kate", {"--encoding=Shift_JIS"}, {"--encoding", "-e"}, {}},
      {"kwrite", {"--encoding=Shift_JIS"}, {"--encoding", "-e"}, {}},
      {"vim", {"--cmd", "set fileencodings=cp932"}, {}, "enc"},
      {"gvim", {"--cmd", "set fileencodings=cp932"}, {}, "enc"},
      {"emacs", {"--eval", "(prefer-coding-system 'japanese-cp932)"}, {}, "coding"},
  };
  return rules;
}

bool GivesEncoding(const EncodingRule& rule, const std::vector<std::string>& arguments) {
  for (const std::string& word : arguments) {
    for (std::string_view start : rule.givenBy)
      if (word.starts_with(start)) return true;
    if (!rule.givenWithin.empty() && word.find(rule.givenWithin) != std::string::npos) return true;
  }
  return false;
}

bool IsFileCode(char code) {
  return code == 'f' || code == 'F' || code == 'u' || code == 'U';
}

bool IsAllFilesWord(std::string_view word) {
  return word == "%F" || word == "%U";
}

// Codes whose value only a desktop entry has, or that the format no longer has: they expand to nothing.
bool IsDroppedCode(char code) {
  return std::string_view("ickdDnNvm").find(code) != std::string_view::npos;
}

// One word with its codes expanded, the file codes to `file`.
std::string ExpandWord(std::string_view word, std::string_view file) {
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%' || i + 1 == word.size()) {
      out += word[i];
      continue;
    }
    const char code = word[i + 1];
    if (code == '%') {
      out += '%';
    } else if (IsFileCode(code)) {
      out += file;
    } else if (!IsDroppedCode(code)) {
      out += word.substr(i, 2);
    }
    ++i;
  }
  return out;
}

bool HoldsFileCode(std::string_view word) {
  for (std::size_t i = 0; i + 1 < word.size(); ++i) {
    if (word[i] != '%') continue;
    if (IsFileCode(word[i + 1])) return true;
    ++i;  // %% and the others: the next byte is taken
  }
  return false;
}

}  // namespace

std::vector<std::string> EncodingArguments(std::string_view programFileName,
                                           const std::vector<std::string>& arguments) {
  // Debian names some of them by their build (vim.gtk3, vim.basic): the part before the dot counts.
  const std::string_view name = programFileName.substr(0, programFileName.find('.'));
  for (const EncodingRule& rule : EncodingRules()) {
    if (!cp932::EqualIgnoringCase(name, rule.program)) continue;
    if (GivesEncoding(rule, arguments)) return {};
    return std::vector<std::string>(rule.option.begin(), rule.option.end());
  }
  return {};
}

FilePlacing FilePlacingOf(const std::vector<std::string>& arguments) {
  FilePlacing placing = FilePlacing::kNone;
  for (const std::string& word : arguments) {
    if (IsAllFilesWord(word)) return FilePlacing::kAll;
    if (HoldsFileCode(word)) placing = FilePlacing::kOne;
  }
  return placing;
}

std::vector<std::string> PlaceFiles(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& files) {
  std::vector<std::string> placed;
  if (FilePlacingOf(arguments) == FilePlacing::kNone) {
    placed = arguments;
    placed.insert(placed.end(), files.begin(), files.end());
    return placed;
  }
  const std::string first = files.empty() ? std::string() : files.front();
  for (const std::string& word : arguments) {
    if (IsAllFilesWord(word)) {
      placed.insert(placed.end(), files.begin(), files.end());
      continue;
    }
    std::string expanded = ExpandWord(word, first);
    if (expanded.empty() && !word.empty()) continue;  // a word that was only a code that went
    placed.push_back(std::move(expanded));
  }
  return placed;
}

std::size_t AllFilesPlace(const std::vector<std::string>& arguments) {
  std::size_t place = 0;
  for (const std::string& word : arguments) {
    if (IsAllFilesWord(word)) break;
    if (word.empty() || !ExpandWord(word, "x").empty()) ++place;
  }
  return place;
}

std::string EditorTextShown(std::string_view stored) {
  return WithProgramWord(stored, cp932::AnsiUpper);
}

std::string EditorTextStored(std::string_view shown) {
  return WithProgramWord(shown, cp932::AnsiLower);
}

}  // namespace ravelko
