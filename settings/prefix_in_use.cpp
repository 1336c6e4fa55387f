/*
 * Settles the Wine prefix in two steps: ChoosePrefixInUse gathers the candidates from the
 * environment and the settings file, and PrefixInUse ranks them from its arguments alone. One
 * drive map serves both to find the settings file and to give the fallback prefix.
 */
#include "settings/prefix_in_use.h"

#include <cstdlib>

#include "platform/common/cp932_convert.h"
#include "platform/names/dos_names.h"
#include "settings/settings_location.h"
#include "text/env_value.h"
#include "text/host_path.h"

namespace ravelko {

std::string PrefixInUse(std::string_view namedPrefix, std::string_view storedPrefix,
                        std::string_view homePrefix) {
  if (!namedPrefix.empty()) return std::string(namedPrefix);
  if (IsHostPath(storedPrefix)) return std::string(storedPrefix);
  return std::string(homePrefix);
}

PrefixChoice ChoosePrefixInUse() {
  // Without WINEPREFIX this is ~/.wine, as Wine would take it.
  const DriveMap environmentMap = DriveMap::FromEnvironment();
  PrefixChoice choice;
  // prefixDir() gives a folder with or without the variable, so the variable itself is tested to
  // keep ~/.wine from outranking the stored prefix.
  if (IsSet(std::getenv("WINEPREFIX"))) choice.namedPrefix = environmentMap.prefixDir();
  const SettingsLocation settings = ProgramSettingsLocation(environmentMap);
  if (settings.refusal == SettingsRefusal::kNone)
    choice.stored = LoadRavelkoSettings(SettingsStore(settings.hostPath, settings.dosName, settings.folder));
  choice.storedPrefix = cp932::ToUtf8Kept(choice.stored.winePrefix);
  choice.prefix = PrefixInUse(choice.namedPrefix, choice.storedPrefix, environmentMap.prefixDir());
  return choice;
}

}  // namespace ravelko
