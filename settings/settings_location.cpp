#include "settings/settings_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/program_path.h"
#include "platform/user_home.h"
#include "settings/ravelko_settings.h"
#include "text/env_value.h"
#include "text/host_path.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

constexpr std::string_view kConfigSubfolder = "ravelko";

std::optional<OwnerAndMode> OwnerAndModeOf(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return OwnerAndMode{st.st_uid, st.st_mode};
}

bool NeitherYoursNorRoots(const OwnerAndMode& entry, uid_t user) {
  return entry.owner != user && entry.owner != 0;
}

// The place refused when another user could have prepared it.
SettingsLocation Checked(SettingsLocation location) {
  location.refusal = RefuseSettingsPlace(OwnerAndModeOf(HostFolderOf(location.hostPath)),
                                         OwnerAndModeOf(location.hostPath), ::geteuid());
  if (location.refusal != SettingsRefusal::kNone) location.folder = SettingsFolder::kRefused;
  return location;
}

}  // namespace

SettingsRefusal RefuseSettingsPlace(const std::optional<OwnerAndMode>& folder,
                                    const std::optional<OwnerAndMode>& file, uid_t user) {
  if (folder) {
    if (NeitherYoursNorRoots(*folder, user)) return SettingsRefusal::kFolderNotYours;
    if ((folder->mode & (S_IWGRP | S_IWOTH)) != 0) return SettingsRefusal::kFolderOpenToOthers;
  }
  if (file) {
    if (NeitherYoursNorRoots(*file, user)) return SettingsRefusal::kFileNotYours;
    const mode_t reach = folder ? folder->mode : 0;
    if (((file->mode & S_IWGRP) != 0 && (reach & S_IXGRP) != 0) ||
        ((file->mode & S_IWOTH) != 0 && (reach & S_IXOTH) != 0))
      return SettingsRefusal::kFileOpenToOthers;
  }
  return SettingsRefusal::kNone;
}

std::string SettingsRefusalText(const SettingsLocation& location) {
  const char* why = "";
  switch (location.refusal) {
    case SettingsRefusal::kNone:
      return {};
    case SettingsRefusal::kFolderNotYours:
      why = "its folder belongs to another user";
      break;
    case SettingsRefusal::kFolderOpenToOthers:
      why = "its folder may be written by other users";
      break;
    case SettingsRefusal::kFileNotYours:
      why = "it belongs to another user";
      break;
    case SettingsRefusal::kFileOpenToOthers:
      why = "it may be written by other users";
      break;
  }
  return "the settings file " + location.hostPath + " is not used: " + why;
}

SettingsPlace ChooseSettingsPlace(const SettingsPlaceFacts& facts) {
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
  const char* home = std::getenv("HOME");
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

SettingsLocation SettingsLocationFor(const DriveMap& map, std::string_view hostProgramPath,
                                     std::string_view configFolder) {
  SettingsLocation beside = BesideProgramLocation(map, hostProgramPath);
  struct stat st {};
  const SettingsPlaceFacts facts{
      ::lstat(beside.hostPath.c_str(), &st) == 0,
      ::faccessat(AT_FDCWD, HostFolderOf(hostProgramPath).c_str(), W_OK, AT_EACCESS) == 0,
      IsHostPath(configFolder),
  };
  if (ChooseSettingsPlace(facts) == SettingsPlace::kBesideProgram) return Checked(std::move(beside));
  SettingsLocation inConfig = SettingsLocationIn(map, configFolder);
  inConfig.folder = SettingsFolder::kMadeOnFirstWrite;
  return Checked(std::move(inConfig));
}

SettingsLocation ProgramSettingsLocation(const DriveMap& map) {
  return SettingsLocationFor(map, ProgramHostPath(), UserConfigSettingsFolder());
}

}  // namespace ravelko
