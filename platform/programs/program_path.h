// The running program's path, as GetModuleFileName reported it.
#pragma once

#include <string>
#include <string_view>

#include "platform/names/dos_names.h"

namespace ravelko {

// The host path of the running program (/proc/self/exe); empty if the system does not tell.
std::string ProgramHostPath();

// The DOS name of the folder that holds the program at hostProgramPath, in ANSI upper case (as
// the old system reported module paths) with its trailing backslash, e.g. 'Z:\OPT\RAVELKO\'.
// A folder whose host name has no code page 932 form is named on drive Z: with '?' for the
// characters that do not convert.
std::string ProgramDirectoryDosFor(const DriveMap& map, std::string_view hostProgramPath);

// The same for the running program.
std::string ProgramDirectoryDos(const DriveMap& map);

}  // namespace ravelko
