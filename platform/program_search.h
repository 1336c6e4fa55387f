// Finding the editor's program from the first word of the editor text, and telling a Windows
// program (run through Wine) from a native one. The old system's start found a bare name in the
// Windows folders and along the search path and appended ".EXE" to a name without an ending; this
// does the same over the Wine prefix and the host's PATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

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

enum class ProgramKind { kNative, kWindows, kNotAProgram };

// What a found file is: a file beginning with "MZ" (a DOS or Windows executable) or named *.BAT or
// *.PIF is a Windows program whether or not its execute bit is set; any other file the user may
// execute is a native program; the rest is no program.
ProgramKind ClassifyProgramFile(std::string_view firstBytes, std::string_view name, bool executable);

struct FoundProgram {
  ProgramKind kind = ProgramKind::kNotAProgram;
  std::string hostPath;
};

// Why no program was found for a word.
enum class SearchFailure { kNone, kNotFound, kNotAProgram };

struct ProgramSearch {
  std::optional<FoundProgram> program;
  SearchFailure failure = SearchFailure::kNone;
};

// Finds the program of a word:
// - a word beginning with '/' is a host path and names that file;
// - a DOS name (':' or '\' as characters of their own) is found through the drive map;
// - a bare name is looked up in the prefix's C:\windows and C:\windows\system32, then in each
//   absolute folder on PATH, letter case ignored; never in the current directory (a program planted
//   in whatever folder the launcher is started from must not run);
// each under the forms of ProgramNameForms. Only ordinary files that are programs count; a name
// whose only matches are other files is reported as not a program.
ProgramSearch FindProgram(DosNameResolver& resolver, std::string_view word);

// The Wine loader: $WINELOADER when set (a host path, or a name looked up on PATH), else "wine" on
// PATH. nullopt when there is none.
std::optional<std::string> FindWineLoader();

// Looks a native program name up in the absolute folders of PATH (exact name). nullopt if absent.
std::optional<std::string> FindOnPath(std::string_view name);

}  // namespace ravelko
