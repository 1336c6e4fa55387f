// What a start takes from the host before either way of running (the window or the run without
// one): the Wine prefix in use, its drive map, the settings file, the program's folder as a DOS name
// and what a first run found. Made once, by the program, while the display is being asked; the
// window part reads the same object.
#pragma once

#include <string>

#include "app/first_run.h"
#include "platform/names/drive_map.h"
#include "settings/settings_location.h"
#include "window/model/form_model.h"

namespace ravelko {

struct StartPlaces {
  explicit StartPlaces(const std::string& programHostPath);
  StartPlaces(const StartPlaces&) = delete;
  StartPlaces& operator=(const StartPlaces&) = delete;

  const WineStart wine;
  const DriveMap driveMap;                // of the prefix in use
  const SettingsLocation settings;        // where the settings are read and written
  const std::string programDirectoryDos;  // the log directory when none is stored (cp932)
  const FirstRunFinding firstRun;         // what a first run found, taken before the program directory
};

}  // namespace ravelko
