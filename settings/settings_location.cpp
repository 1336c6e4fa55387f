#include "settings/settings_location.h"

#include "platform/program_path.h"
#include "platform/short_text.h"
#include "settings/ravelko_settings.h"

namespace ravelko {

SettingsLocation SettingsLocationFor(const DriveMap& map, std::string_view hostProgramPath) {
  std::string folder = HostFolderOf(hostProgramPath);
  if (folder.back() != '/') folder.push_back('/');
  return SettingsLocation{folder + std::string(settings::kFileName),
                          JoinShort(ProgramDirectoryDosFor(map, hostProgramPath), settings::kFileName)};
}

SettingsLocation ProgramSettingsLocation(const DriveMap& map) {
  return SettingsLocationFor(map, ProgramHostPath());
}

SettingsStore OpenProgramSettings(const DriveMap& map) {
  SettingsLocation location = ProgramSettingsLocation(map);
  return SettingsStore(std::move(location.hostPath), std::move(location.dosName));
}

}  // namespace ravelko
