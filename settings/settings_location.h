// Where the settings file lives: "ravelko.ini" beside the program, whatever the current folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "settings/settings_store.h"

namespace ravelko {

struct SettingsLocation {
  std::string hostPath;  // the host file: the program's host folder + "/ravelko.ini"
  std::string dosName;   // its full path as the program names it: program directory + "ravelko.ini"
};

// The settings file of a program at hostProgramPath.
SettingsLocation SettingsLocationFor(const DriveMap& map, std::string_view hostProgramPath);

// The settings file of the running program.
SettingsLocation ProgramSettingsLocation(const DriveMap& map);

// The running program's settings file, opened for one handler.
SettingsStore OpenProgramSettings(const DriveMap& map);

}  // namespace ravelko
