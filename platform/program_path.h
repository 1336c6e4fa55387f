// The running program's path, as GetModuleFileName reported it.
#pragma once

#include <string>

#include "platform/dos_names.h"

namespace ravelko {

// The host path of the running program (/proc/self/exe).
std::string ProgramHostPath();

// The host folder that holds the running program.
std::string ProgramHostDirectory();

// The program directory as a DOS name with its trailing backslash, e.g. 'Z:\OPT\RAVELKO\'.
std::string ProgramDirectoryDos(const DriveMap& map);

}  // namespace ravelko
