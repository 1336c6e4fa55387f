// Which Wine prefix the program works in, read as the program reads it at its start, so that
// everything that names files through the drive map (a call-up, ravelko-scan) names the same ones.
#pragma once

#include <string>
#include <string_view>

#include "settings/ravelko_settings.h"

namespace ravelko {

// The prefix the drive map and Wine use (host paths): the one WINEPREFIX names (made absolute),
// else the one the settings keep, else ~/.wine. Empty texts stand for none.
std::string PrefixInUse(std::string_view namedPrefix, std::string_view storedPrefix,
                        std::string_view homePrefix);

// What the choice was made of, and the prefix chosen.
struct PrefixChoice {
  std::string namedPrefix;   // WINEPREFIX's, made absolute; empty when it is unset
  RavelkoSettings stored;    // the settings of the running program (defaults when it has none)
  std::string storedPrefix;  // their "WinePrefix" in UTF-8
  std::string prefix;        // PrefixInUse of these; a first run may settle on another (app/first_run.h)
};

// Reads the environment and the running program's settings (beside it or in the config folder,
// as settings/settings_location.h chooses; none when that place is refused).
PrefixChoice ChoosePrefixInUse();

}  // namespace ravelko
