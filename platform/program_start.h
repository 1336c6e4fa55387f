// Starting a program in place of WinExec, never through a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

namespace ravelko {

struct StartResult {
  bool started = false;
  std::string program;            // host path of the program found, empty if none
  std::vector<std::string> argv;  // host arguments as handed to exec (argv[0] is the program)
  pid_t pid = -1;                 // the started program's process, -1 when not started
  int error = 0;                  // errno of the failure, 0 when started
};

// Splits the editor text into words at bytes 1..32 (code page 932 bytes).
std::vector<std::string> SplitCommandWords(std::string_view text);

// The names a program word is tried under: the word itself, then, when it ends in .EXE, .COM,
// .BAT or .PIF (letter case ignored), the word without that ending.
std::vector<std::string> ProgramNameForms(std::string_view word);

// Finds the program of the first word: a DOS name (holding ':' or '\') through the drive map; a bare
// name in the current directory, then on PATH, letter case ignored, a name ending in .EXE, .COM,
// .BAT or .PIF also tried without it (for DOS names too). Only an ordinary file the user may
// execute counts. Empty when not found.
std::string FindProgram(DosNameResolver& resolver, std::string_view word);

// Starts the editor's program with the editor's further words and fileHostPath last as one
// argument. The program runs on its own: not waited for, no zombie left, /dev/null as input, in a
// session of its own, with no descriptor of ours but the standard output and error.
StartResult StartEditor(DosNameResolver& resolver, std::string_view editorText,
                        const std::string& fileHostPath);

}  // namespace ravelko
