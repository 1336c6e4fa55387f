/*
 * Finds the settings file in three stages: SettingsLocationFor collects facts about the program's
 * folder, ChooseSettingsPlace decides from those facts alone, and Checked tries the chosen file
 * and marks the place refused if need be. ProgramSettingsLocation feeds it the running program's
 * path, the user's config folder and the install folder. A refused place is returned as such; the
 * other one is not tried in its stead.
 */
#include "settings/settings_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/places/user_home.h"
#include "platform/programs/program_path.h"
#include "settings/ravelko_settings.h"
#include "text/env_value.h"
#include "text/host_path.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

constexpr std::string_view kConfigSubfolder = "ravelko";

// The place refused when another user could have prepared it.
SettingsLocation Checked(SettingsLocation location) {
  // The read is made for its refusal only and its content is dropped. The paths stay filled in, as
  // SettingsRefusalText names the file from them.
  location.refusal = ReadSettingsFile(location.hostPath).refusal;
  if (location.refusal != SettingsRefusal::kNone) location.folder = SettingsFolder::kRefused;
  return location;
}

// The same folder by device and inode, so that /bin and /usr/bin (merged) count as one.
bool SameFolder(const std::string& folder, std::string_view other) {
  if (other.empty()) return false;
  struct stat a {
  }, b{};
  // A folder that cannot be looked at counts as a different one, so a missing install folder makes
  // no copy an installed one.
  return ::stat(folder.c_str(), &a) == 0 && ::stat(std::string(other).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string SettingsRefusalText(const SettingsLocation& location) {
  if (location.refusal == SettingsRefusal::kNone) return {};
  return "the settings file " + location.hostPath + " is not used: " + RefusalText(location.refusal);
}

SettingsPlace ChooseSettingsPlace(const SettingsPlaceFacts& facts) {
  // Comes before the writable test, since root may write in the install folder and would otherwise
  // keep its settings there. An installed copy without a config folder falls through to the
  // program's folder.
  if (facts.installedCopy && facts.haveConfigFolder) return SettingsPlace::kConfigFolder;
  if (facts.fileBesideProgram || facts.programFolderWritable || !facts.haveConfigFolder)
    return SettingsPlace::kBesideProgram;
  return SettingsPlace::kConfigFolder;
}

std::string ConfigSettingsFolder(const char* xdgConfigHome, std::string_view home) {
  if (IsSet(xdgConfigHome) && IsHostPath(xdgConfigHome)) return JoinHost(xdgConfigHome, kConfigSubfolder);
  if (IsHostPath(home)) return JoinHost(JoinHost(home, ".config"), kConfigSubfolder);
  return {};
}

std::string UserConfigSettingsFolder() {
  // Not Wine's home rule: a relative $HOME would put the settings below the working folder, and
  // the folder the checks want owned is the effective user's.
  const char* home = std::getenv("HOME");
  // The password database is asked only when HOME is unset, empty or relative. Its answer may be
  // empty, and then the result rests on XDG_CONFIG_HOME alone.
  const std::string homeFolder =
      IsSet(home) && IsHostPath(home) ? std::string(home) : PasswordDatabaseHome(::geteuid());
  return ConfigSettingsFolder(std::getenv("XDG_CONFIG_HOME"), homeFolder);
}

SettingsLocation SettingsLocationIn(const DriveMap& map, std::string_view hostFolder) {
  const std::string hostPath = JoinHost(hostFolder, settings::kFileName);
  // The folder's DOS name is found as a program's folder is found from the program's path.
  return SettingsLocation{hostPath, JoinShort(ProgramDirectoryDosFor(map, hostPath), settings::kFileName)};
}

SettingsLocation BesideProgramLocation(const DriveMap& map, std::string_view hostProgramPath) {
  return SettingsLocationIn(map, HostFolderOf(hostProgramPath));
}

std::string_view InstalledProgramFolder() {
  return RAVELKO_INSTALL_BINDIR;
}

SettingsLocation SettingsLocationFor(const DriveMap& map, std::string_view hostProgramPath,
                                     std::string_view configFolder, std::string_view installFolder) {
  SettingsLocation beside = BesideProgramLocation(map, hostProgramPath);
  struct stat st {};
  // The values follow the order of the struct's fields. lstat counts a dangling link named
  // ravelko.ini as a file that is there, leaving Checked to judge it; AT_EACCESS asks for the
  // effective user, the one the private folder checks use, where plain access() would ask for the
  // real one.
  const SettingsPlaceFacts facts{
      ::lstat(beside.hostPath.c_str(), &st) == 0,
      ::faccessat(AT_FDCWD, HostFolderOf(hostProgramPath).c_str(), W_OK, AT_EACCESS) == 0,
      IsHostPath(configFolder),
      SameFolder(HostFolderOf(hostProgramPath), installFolder),
  };
  if (ChooseSettingsPlace(facts) == SettingsPlace::kBesideProgram) return Checked(std::move(beside));
  SettingsLocation inConfig = SettingsLocationIn(map, configFolder);
  // Set before Checked, which may replace it with kRefused; the other way round a refusal would be
  // overwritten.
  inConfig.folder = SettingsFolder::kMadeOnFirstWrite;
  return Checked(std::move(inConfig));
}

SettingsLocation ProgramSettingsLocation(const DriveMap& map) {
  return SettingsLocationFor(map, ProgramHostPath(), UserConfigSettingsFolder(), InstalledProgramFolder());
}

}  // namespace ravelko
