// The program's entry: one copy at a time, then the window and its event loop. Without a display,
// or with one named that cannot be opened (one line says why), "/a" makes it a command for
// terminals and cron, run without a window and without Qt: one call-up, the settings written as at
// a close, exit status 0 (1 after an error, 2 without "/a", 3 when an editor start failed, 4 while
// another copy runs: one line for each on standard error).
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/display_choice.h"
#include "app/display_probe.h"
#include "app/first_run.h"
#include "app/headless_run.h"
#include "app/launch_rules.h"
#include "callup/call_up.h"
#include "callup/control_picture.h"
#include "callup/host/host_call_up_services.h"
#include "platform/cp932_convert.h"
#include "platform/dos_names.h"
#include "platform/program_path.h"
#include "platform/single_instance.h"
#include "settings/settings_location.h"
#include "text/host_path.h"
#include "window/fonts.h"
#include "window/form1.h"
#include "window/form_context.h"
#include "window/rules/window_rules.h"
#include "window/translations.h"

namespace ravelko {
namespace {

// What the first run found, named as the window and the call-up name it: the list's folder by its
// DOS name in the prefix's drive map.
FirstRunFinding FirstRunFindingIn(const DriveMap& map, const WineStart& wine) {
  FirstRunFinding finding;
  if (!wine.foundListFolder.empty())
    finding.logDirectoryDos = map.HostToDos(wine.foundListFolder).value_or(std::string());
  finding.winePrefix = cp932::FromUtf8Kept(wine.prefixToKeep);
  return finding;
}

QSize PrimaryScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(640, 480);
}

// Nobody can see a window or press its buttons: only "/a" has something to do.
int RunHeadless(const std::string& argumentText) {
  if (!IsAutoCallUpArgument(argumentText)) {
    std::fputs(
        "ravelko: needs a display; without one only \"ravelko /a\" runs "
        "(one call-up, then it closes)\n",
        stderr);
    return kExitNoDisplay;
  }
  const WineStart wine = ChooseWineStart(ProgramHostPath());
  const DriveMap driveMap(JoinHost(wine.prefix, "dosdevices"));
  HeadlessRun run;
  run.settings = ProgramSettingsLocation(driveMap);
  run.programDirectoryDos = ProgramDirectoryDos(driveMap);
  run.firstRun = FirstRunFindingIn(driveMap, wine);
  run.winePrefix = wine.prefix;
  run.makeServices = [&driveMap]() -> std::unique_ptr<CallUpServices> {
    return std::make_unique<HostCallUpServices>(driveMap);
  };
  return RunWithoutWindow(run, stderr);
}

// --help and --version answer on standard output, also while another copy runs.
int Answer(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
}

int Run(int argc, char** argv) {
  switch (ProgramRequestFor(argc, argv)) {
    case ProgramRequest::kHelp:
      return Answer(ProgramHelpText());
    case ProgramRequest::kVersion:
      return Answer(ProgramVersionText(RAVELKO_VERSION));
    case ProgramRequest::kStart:
      break;
  }
  const std::string argumentText = ArgumentText(argc, argv);
  const bool autoCallUp = IsAutoCallUpArgument(argumentText);
  // Where the window would go, looked at before Qt can abort on a display it cannot open.
  DisplayChoice display;
  if (RunsWithoutDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                         std::getenv("QT_QPA_PLATFORM")))
    display.outcome = DisplayChoice::Outcome::kWithoutScreen;
  else
    display = ChooseDisplay(PlatformCandidates(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                                               std::getenv("XDG_SESSION_TYPE")));
  const bool withoutWindow = display.outcome != DisplayChoice::Outcome::kWindow;

  // A second copy ends at once, without a window and without the settings.
  const auto lock = SingleInstanceLock::TryAcquire(ProgramHostPath());
  if (!lock) {
    const SecondCopyEnd end = SecondCopyEnding(withoutWindow, autoCallUp);
    if (!end.line.empty()) std::fprintf(stderr, "%s\n", end.line.c_str());
    return end.status;
  }
  if (!lock->held())
    std::fprintf(stderr, "%s\n",
                 ShownText("ravelko: running without the single-instance lock: " + lock->problem()).c_str());

  if (display.outcome == DisplayChoice::Outcome::kNone) {
    std::fprintf(stderr, "%s\n", CannotOpenDisplayLine(display.reasons, autoCallUp).c_str());
    if (!autoCallUp) return kExitNoDisplay;
  }
  if (withoutWindow) return RunHeadless(argumentText);

  // The command line is the program's own: Qt sees only the program name and the platform that was
  // found to open, so no argument of ours is taken for a Qt option.
  std::string platformOption = "-platform";
  int qtArgc = 3;
  char* qtArgv[] = {argv[0], platformOption.data(), display.platform.data(), nullptr};
  QApplication app(qtArgc, qtArgv);
  LoadQtJapaneseTranslation(app);  // the file dialog's and the message box's own texts
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/ravelko.svg")));
  RegisterFontSubstitutions();  // "ＭＳ ゴシック" stands for IPA Gothic

  const WineStart wine = ChooseWineStart(ProgramHostPath());
  const DriveMap driveMap(JoinHost(wine.prefix, "dosdevices"));
  const SettingsLocation settings = ProgramSettingsLocation(driveMap);

  FormContext context;
  context.driveMap = &driveMap;
  context.programDirectoryDos = ProgramDirectoryDos(driveMap);
  context.firstRun = FirstRunFindingIn(driveMap, wine);
  context.settings = settings;
  context.argumentText = argumentText;
  context.errorPresenter = nullptr;  // nullptr: the window's error box
  context.fileChooser = nullptr;     // nullptr: Qt's file dialog
  context.makeCallUpServices = [&driveMap]() -> std::unique_ptr<CallUpServices> {
    return std::make_unique<HostCallUpServices>(driveMap);
  };
  context.screenSize = PrimaryScreenSize;

  new TForm1(std::move(context));  // Form1; released by its own close
  Form1->show();
  Form1->activateWindow();  // as the old system activates a program's first window; also without
                            // a window manager (a bare X server), where nothing else would
  if (FirstShowStandsForActivation(QGuiApplication::platformName().toStdString()))
    Form1->ActivateOnFirstExposure();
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

int main(int argc, char** argv) {
  return ravelko::Run(argc, argv);
}
