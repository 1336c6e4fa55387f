// Where the settings file lives. A program whose folder holds "ravelko.ini", or lets the user write
// there, keeps its settings beside itself (a portable copy); an installed one, in a folder the user
// may not write, keeps them in the user's config folder, $XDG_CONFIG_HOME/ravelko/ravelko.ini.
// The place is chosen once at start; the read at creation and the write at close use that file.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/names/dos_names.h"
#include "settings/settings_store.h"

namespace ravelko {

struct SettingsLocation {
  std::string hostPath;  // the host file
  std::string dosName;   // its full path as the program names it (in write errors)
  SettingsFolder folder = SettingsFolder::kExisting;  // kMadeOnFirstWrite in the config folder
  SettingsRefusal refusal = SettingsRefusal::kNone;   // when set, folder is kRefused (see RefusePrivatePlace)
};

// Why the settings file is not used, for a person reading a terminal (UTF-8): the host file and
// the reason.
std::string SettingsRefusalText(const SettingsLocation& location);

// What the choice of place looks at.
struct SettingsPlaceFacts {
  bool fileBesideProgram;      // the program's folder holds an entry named "ravelko.ini"
  bool programFolderWritable;  // the user may make files in the program's folder
  bool haveConfigFolder;       // the user has a config folder (an absolute one)
  bool installedCopy = false;  // the program runs from the folder it was installed into
};

enum class SettingsPlace { kBesideProgram, kConfigFolder };

// A copy run from the folder it was installed into keeps every user's settings, root's included,
// in that user's config folder, whatever stands or may be made beside it. Any other copy (a
// portable one, unpacked into a folder of the user's own) keeps them beside the program when the
// file is there or could be made there, else in the config folder. A user without a config folder
// keeps the program's folder as the place (and its write error says so).
SettingsPlace ChooseSettingsPlace(const SettingsPlaceFacts& facts);

// The settings folder inside the user's config folder: $XDG_CONFIG_HOME/ravelko when that variable
// is an absolute path, else HOME/.config/ravelko when home is one; empty when neither is. Relative
// values are ignored, as the XDG base directories ask.
std::string ConfigSettingsFolder(const char* xdgConfigHome, std::string_view home);

// The same from the environment; the user's home from the password database when HOME is unset or
// not absolute.
std::string UserConfigSettingsFolder();

// The settings file in a host folder (one that must exist), named 'Z:\HOME\USER\.CONFIG\RAVELKO\ravelko.ini'
// style: the folder's DOS name in ANSI upper case, as the program's own folder is named, and "ravelko.ini".
SettingsLocation SettingsLocationIn(const DriveMap& map, std::string_view hostFolder);

// The settings file beside a program at hostProgramPath.
SettingsLocation BesideProgramLocation(const DriveMap& map, std::string_view hostProgramPath);

// The settings file of a program at hostProgramPath for a user whose config settings folder is
// configFolder (empty: none), looking at the program's folder as it is now; refused (see
// RefusePrivatePlace) when another user could have prepared the place. The settings store checks
// the place again, on its descriptors, each time it reads or writes.
// installFolder: the folder the program is installed into (empty: none).
SettingsLocation SettingsLocationFor(const DriveMap& map, std::string_view hostProgramPath,
                                     std::string_view configFolder, std::string_view installFolder = {});

// The folder this build installs the program into (its CMake install prefix's bin folder).
std::string_view InstalledProgramFolder();

// The settings file of the running program for the running user.
SettingsLocation ProgramSettingsLocation(const DriveMap& map);

}  // namespace ravelko
