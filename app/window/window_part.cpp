// The window part of the program: Qt, the window TForm1 and its event loop, loaded by the program
// (app/main.cpp) only when a window is shown. It runs in the program's own process, so it sees the
// same program folder (and with it the same settings file), and the program's single-copy lock
// stays held while the window is open.
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

#include "app/launch_rules.h"
#include "app/start_places.h"
#include "app/window_entry.h"
#include "callup/host/host_call_up_services.h"
#include "window/font_warm_up.h"
#include "window/fonts.h"
#include "window/form1.h"
#include "window/form_context.h"
#include "window/qt_notices.h"
#include "window/translations.h"

namespace ravelko {
namespace {

QSize PrimaryScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(640, 480);
}

int RunWindow(const RavelkoWindowStart& start) {
  // The command line is the program's own: Qt sees only the program name and the platform that was
  // found to open, so no argument of ours is taken for a Qt option.
  std::string programName = start.programName;
  std::string platformOption = "-platform";
  std::string platform = start.platform;
  int qtArgc = 3;
  char* qtArgv[] = {programName.data(), platformOption.data(), platform.data(), nullptr};
  KeepQtEnvironmentNoticesOffStandardError();  // cron's missing XDG_RUNTIME_DIR is no news to mail
  FontWarmUp fonts;                            // beside the display's opening and the first controls
  QApplication app(qtArgc, qtArgv);
  RegisterFontSubstitutions();  // "ＭＳ ゴシック" stands for IPA Gothic; before the fonts' thread goes on
  fonts.ApplicationStarted();
  // However this ends, the thread is done before the application goes.
  const auto finishFonts = qScopeGuard([&fonts] { fonts.Finish(); });
  LoadQtJapaneseTranslation(app);  // the file dialog's and the message box's own texts

  const StartPlaces& places = *start.places;
  const DriveMap& driveMap = places.driveMap;
  FormContext context;
  context.driveMap = &driveMap;
  context.programDirectoryDos = places.programDirectoryDos;
  context.firstRun = places.firstRun;
  context.settings = places.settings;
  context.argumentText = start.argumentText;
  context.errorPresenter = nullptr;  // nullptr: the window's error box
  context.fileChooser = nullptr;     // nullptr: Qt's file dialog
  context.makeCallUpServices = [&driveMap]() -> std::unique_ptr<CallUpServices> {
    return std::make_unique<HostCallUpServices>(driveMap);
  };
  context.screenSize = PrimaryScreenSize;

  new TForm1(std::move(context));  // Form1; released by its own close
  fonts.Finish();                  // long done: the form's text needed the fonts
  Form1->show();
  Form1->activateWindow();  // as the old system activates a program's first window; also without
                            // a window manager (a bare X server), where nothing else would
  if (FirstShowStandsForActivation(QGuiApplication::platformName().toStdString()))
    Form1->ActivateOnFirstExposure();
  // The icon is drawn from its SVG at every size the platform asks for, some milliseconds: it
  // follows once the window is on its way to the screen, and the desktop shows it as it comes.
  QTimer::singleShot(0, [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/ravelko.svg"))); });
  QApplication::exec();
  delete Form1.data();  // still there when the loop ended otherwise than by its close
  if (EndsWithoutPlatformTeardown(QGuiApplication::platformName().toStdString())) {
    std::fflush(nullptr);  // the settings are written; the lock goes with the process
    std::_Exit(kExitDone);
  }
  return kExitDone;
}

}  // namespace
}  // namespace ravelko

extern "C" {

__attribute__((visibility("default"))) int ravelko_run_window_v2(const RavelkoWindowStart* start) {
  return ravelko::RunWindow(*start);
}

__attribute__((visibility("default"))) int ravelko_platform_starts_v1(const char* platform) {
  char name[] = "ravelko";
  char option[] = "-platform";
  std::string platformName = platform;
  char* argv[] = {name, option, platformName.data(), nullptr};
  int argc = 3;
  QGuiApplication app(argc, argv);
  return QGuiApplication::primaryScreen() != nullptr ? 1 : 0;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&ravelko_run_window_v2), RavelkoRunWindow>);
static_assert(std::is_same_v<decltype(&ravelko_platform_starts_v1), RavelkoPlatformStarts>);
