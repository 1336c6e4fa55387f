// Starting the editor in place of WinExec, never through a shell. A native program gets the file's
// host path; a Windows program runs through Wine with the file's DOS name, which Wine maps through
// the same drive map, so the editor opens the very file the existence test found.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/names/dos_names.h"
#include "platform/programs/japanese_locale.h"
#include "platform/programs/program_search.h"
#include "platform/programs/start_failure.h"
#include "platform/programs/wine_locale.h"
#include "platform/start/start_command.h"

namespace ravelko {

// The command for a native program: the program, the editor's further words, the file's host path
// (at the place of a field code %f or %F among the words, else after them).
StartCommand NativeStartCommand(const std::string& programHostPath, const std::vector<std::string>& arguments,
                                const std::string& fileHostPath);

// The command for a Windows program: the Wine loader, the program's DOS name, the editor's further
// words, the file's DOS name (placed as for a native program, one file per start always), with WINEPREFIX
// naming the prefix of the drive map (plus `locale`). Every text is UTF-8 here; `arguments` and `fileDos` are
// converted from code page 932 by the caller.
StartCommand WineStartCommand(const std::string& loader, const std::string& prefixDir,
                              const std::string& programDosUtf8,
                              const std::vector<std::string>& argumentsUtf8, const std::string& fileDosUtf8,
                              const std::vector<std::pair<std::string, std::string>>& locale);

// The editor of one call-up: its program is found once (and Wine with it, for a Windows program,
// and whether a display answers for it), then planned once per file; a DetachedSpawner carries the
// plans out, after WithJapaneseLocaleBuilt where a plan names a locale to build. A Linux editor
// that takes an encoding is told code page 932 (EncodingArguments); one whose words hold %F plans
// starts that the call-up joins into one (StartResult::takesAllFiles).
class EditorStarter {
 public:
  EditorStarter(DosNameResolver& resolver, std::string_view editorText);

  // What a start for this file would run, or why none would (failure set, command empty).
  StartResult Plan(std::string_view fileDos, const std::string& fileHostPath) const;

 private:
  EditorWords words_;
  ProgramSearch search_;
  std::optional<std::string> wineLoader_;
  std::string prefixDir_;
  bool prefixRefused_ = false;
  bool windowsDisplay_ = false;  // whether a display answers for a Windows program
  std::string programDosUtf8_;
  std::vector<std::string> argumentsUtf8_;  // a native editor's encoding words first
  bool takesAllFiles_ = false;              // %F: one start for all files (native editors only)
  PlannedWineLocale locale_;
};

}  // namespace ravelko
