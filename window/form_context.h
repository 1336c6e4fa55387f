// Everything the window needs from the program around it, handed in so that tests can put their own
// pieces in place (a fixed screen, a recording error box, a scripted file dialog, fake services).
#pragma once

#include <QSize>
#include <functional>
#include <string>

#include "callup/call_up.h"
#include "platform/names/dos_names.h"
#include "settings/settings_location.h"
#include "settings/settings_store.h"
#include "window/model/form_model.h"

namespace ravelko {

class ErrorPresenter;
class FileChooser;

struct FormContext {
  // The drive map DOS names are resolved through (browse dialog folders, host call-up services).
  // Must outlive the window.
  const DriveMap* driveMap = nullptr;
  // The program directory as a DOS name with its trailing backslash, e.g. 'Z:\OPT\RAVELKO\' (cp932).
  std::string programDirectoryDos;
  // What a first run found in the user's Wine prefixes (or was given by WINEPREFIX): the log
  // directory and the prefix taken where the settings hold none.
  FirstRunFinding firstRun;
  // The settings file: where it lives on the host, its DOS name (shown in write errors), and
  // whether its folder is made on the first write or refused.
  SettingsLocation settings;
  // The program's arguments joined by blanks (cp932); "/a" as the first word runs the automatic
  // call-up at the first activation.
  std::string argumentText;
  // The error box; nullptr: a QMessageBox one owned by the window.
  ErrorPresenter* errorPresenter = nullptr;
  // The browse dialog; nullptr: a QFileDialog one owned by the window.
  FileChooser* fileChooser = nullptr;
  // Services for one call-up: HostCallUpServices over the drive map in the program, a recorder in
  // tests; ravelko-render, whose window runs no call-up, leaves it empty.
  CallUpServicesFactory makeCallUpServices;
  // Screen width and height in device-independent pixels, as Qt gives them (the GetSystemMetrics
  // stand-in, which the window turns into screen pixels); empty: the primary screen's size.
  std::function<QSize()> screenSize;
};

}  // namespace ravelko
