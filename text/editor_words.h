// The editor text as words: which word names the program, its arguments, and the names the
// program word is tried under. All code page 932.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko {

// The editor text taken apart: the program word and the words after it (code page 932). The text
// ends at a zero byte; words are separated by bytes 1..32. A first word that begins with a double
// quote runs to the next double quote (or the end) and may hold blanks; its quotes are dropped.
struct EditorWords {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const EditorWords&) const = default;
};
EditorWords SplitEditorText(std::string_view text);

// Splits a text into words at bytes 1..32, ending at a zero byte (no quoting).
std::vector<std::string> SplitCommandWords(std::string_view text);

// Where the editor text's first word (with its leading separators) ends: the part the letter-case
// conversions of the editor text apply to. The quoted form counts as one word.
std::size_t ProgramWordEnd(std::string_view text);

// The names a program word is tried under: the word itself; when it ends in .EXE, .COM, .BAT or
// .PIF (letter case ignored) also without that ending (GEDIT.EXE finds gedit); when its last
// component has no ending at all, also with ".EXE" appended.
std::vector<std::string> ProgramNameForms(std::string_view word);

}  // namespace ravelko
