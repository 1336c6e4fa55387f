// The program's entry: one copy at a time, then the window and its event loop, in the window part
// (app/window/) loaded only then, so that nothing else here loads Qt. Without a display, or with one
// named that cannot be opened (one line says why), "/a" makes it a command for terminals and cron, run
// without a window and without Qt: one call-up, the settings written as at a close, exit status 0 (1 after an
// error, 2 without "/a", 3 when an editor start failed, 4 while another copy runs: one line for each on
// standard error).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/display_choice.h"
#include "app/display_probe.h"
#include "app/first_run.h"
#include "app/headless_run.h"
#include "app/launch_rules.h"
#include "app/window_entry.h"
#include "app/window_part_loader.h"
#include "callup/host/host_call_up_services.h"
#include "platform/common/cp932_convert.h"
#include "platform/names/dos_names.h"
#include "platform/places/single_instance.h"
#include "platform/programs/program_path.h"
#include "settings/settings_location.h"
#include "text/control_picture.h"
#include "text/host_path.h"
#include "window/rules/window_rules.h"

namespace ravelko {
namespace {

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
  if (driveMap.prefixRefused()) run.refusedPrefix = driveMap.prefixDir();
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
  const auto lookAtTheDisplay = [] {
    DisplayChoice choice;
    if (RunsWithoutDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                           std::getenv("QT_QPA_PLATFORM")))
      choice.outcome = DisplayChoice::Outcome::kWithoutScreen;
    else
      choice = ChooseDisplay(PlatformCandidates(
          std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE")));
    return choice;
  };

  // A second copy ends at once, without a window and without the settings. How it ends depends on
  // the display only with "/a" (SecondCopyEnding), so only then does it wait for the display's
  // answer.
  const auto lock = SingleInstanceLock::TryAcquire();
  if (!lock) {
    const bool withoutWindow = autoCallUp && lookAtTheDisplay().outcome != DisplayChoice::Outcome::kWindow;
    const SecondCopyEnd end = SecondCopyEnding(withoutWindow, autoCallUp);
    if (!end.line.empty()) std::fprintf(stderr, "%s\n", end.line.c_str());
    return end.status;
  }
  const DisplayChoice display = lookAtTheDisplay();
  const bool withoutWindow = display.outcome != DisplayChoice::Outcome::kWindow;
  if (!lock->held())
    std::fprintf(stderr, "%s\n",
                 ShownText("ravelko: running without the single-instance lock: " + lock->problem()).c_str());

  if (display.outcome == DisplayChoice::Outcome::kNone) {
    std::fprintf(stderr, "%s\n", CannotOpenDisplayLine(display.reasons, autoCallUp).c_str());
    if (!autoCallUp) return kExitNoDisplay;
  }
  if (withoutWindow) return RunHeadless(argumentText);

  // Qt comes only now, with the window part: a run without a window never loads it.
  const WindowPart window = LoadWindowPart();
  if (!window.loaded()) {
    std::fprintf(stderr, "%s\n", window.problem.c_str());
    return kExitNoDisplay;
  }
  const RavelkoWindowStart start{argv[0], display.platform.c_str(), argumentText.c_str()};
  return window.runWindow(&start);  // the lock is held until the window has closed
}

}  // namespace
}  // namespace ravelko

int main(int argc, char** argv) {
  return ravelko::Run(argc, argv);
}
