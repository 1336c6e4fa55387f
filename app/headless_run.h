// "ravelko /a" without a display: the form's creation, its one call-up and its close, worked on the
// form's values alone, with no window and no Qt. Nothing can be seen or pressed, so the run closes
// after its call-up whatever the automatic exit says, and with no screen the stored position is
// written back as it was read.
#pragma once

#include <cstdio>
#include <string>

#include "settings/settings_location.h"
#include "window/model/form_model.h"

namespace ravelko {

struct HeadlessRun {
  SettingsLocation settings;        // the settings file, read at the start and written at the close
  std::string programDirectoryDos;  // the log directory when none is stored (cp932)
  FirstRunFinding firstRun;         // what a first run found, taken before the program directory
  std::string winePrefix;           // the prefix of the drive map (host path), named by list errors
  CallUpServicesFactory makeServices;
  std::string refusedPrefix;  // the Wine prefix when the drive map refused it (host path), else empty
};

// Runs it and returns the exit status (kExitDone, kExitFailed or kExitStartFailed). An error (the
// list, or the settings write) prints its text and "。" on `errors` and ends the run; no settings
// are written after a failed call-up. Each failed editor start prints one line there. A run that
// goes well prints nothing. Refused settings (SettingsLocation::refusal) print one line saying why
// and end the run with kExitFailed before anything is read or started. A refused Wine prefix prints
// one line naming it and why first; the call-up then finds no drive.
int RunWithoutWindow(const HeadlessRun& run, std::FILE* errors);

}  // namespace ravelko
