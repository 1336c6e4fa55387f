// Finding the editor's program from the first word of the editor text, and telling a Windows
// program (run through Wine) from a native one. The old system's start found a bare name in the
// Windows folders and along the search path and appended ".EXE" to a name without an ending; this
// does the same over the Wine prefix and the host's PATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/names/dos_names.h"
#include "text/editor_words.h"

namespace ravelko {

enum class ProgramKind { kNative, kWindows, kNotAProgram };

// What a found file is: a file beginning with "MZ" (a DOS or Windows executable) or named *.BAT or
// *.PIF is a Windows program whether or not its execute bit is set; any other file the user may
// execute is a native program; the rest is no program.
ProgramKind ClassifyProgramFile(std::string_view firstBytes, std::string_view name, bool executable);

struct FoundProgram {
  ProgramKind kind = ProgramKind::kNotAProgram;
  std::string hostPath;
};

// Why no program was found for a word. kRefusedPrefix: the word would be found in a Wine prefix
// that is not the user's own (DriveMap::prefixRefused).
enum class SearchFailure { kNone, kNotFound, kNotAProgram, kRefusedPrefix };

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
// whose only matches are other files is reported as not a program. In a prefix that is not the
// user's own nothing is looked up through the drive map: a DOS name is refused, and a bare name is
// looked up on PATH alone (refused when it is not there), so that no program another user planted
// in the prefix runs as this one.
ProgramSearch FindProgram(DosNameResolver& resolver, std::string_view word);

// The Wine loader: $WINELOADER when set (a host path, or a name looked up on PATH), else "wine" on
// PATH. nullopt when there is none.
std::optional<std::string> FindWineLoader();

// Looks a native program name up in the absolute folders of PATH (exact name). nullopt if absent.
std::optional<std::string> FindOnPath(std::string_view name);

}  // namespace ravelko
