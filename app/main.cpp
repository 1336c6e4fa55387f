// The program's entry: one copy at a time, then the window and its event loop, in the window part
// (app/window/) loaded only then, so that nothing else here loads Qt. Without a display, or with one
// named that cannot be opened (one line says why), "/a" makes it a command for terminals and cron, run
// without a window and without Qt: one call-up, the settings written as at a close, exit status 0 (1 after an
// error, 2 without "/a", 3 when an editor start failed, 4 while another copy runs: one line for each on
// standard error).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/display_choice.h"
#include "app/display_probe.h"
#include "app/headless_run.h"
#include "app/launch_rules.h"
#include "app/start_places.h"
#include "app/window_entry.h"
#include "app/window_part_loader.h"
#include "callup/host/host_call_up_services.h"
#include "platform/places/single_instance.h"
#include "platform/programs/program_path.h"
#include "text/control_picture.h"
#include "window/rules/window_rules.h"

namespace ravelko {
namespace {

// Nobody can see a window or press its buttons: only "/a" has something to do.
int RunHeadless(const std::string& argumentText, const StartPlaces* places) {
  if (!IsAutoCallUpArgument(argumentText) || places == nullptr) {
    std::fputs(
        "ravelko: needs a display; without one only \"ravelko /a\" runs "
        "(one call-up, then it closes)\n",
        stderr);
    return kExitNoDisplay;
  }
  const DriveMap& driveMap = places->driveMap;
  HeadlessRun run;
  run.settings = places->settings;
  run.programDirectoryDos = places->programDirectoryDos;
  if (driveMap.prefixRefused()) run.refusedPrefix = driveMap.prefixDir();
  run.firstRun = places->firstRun;
  run.winePrefix = places->wine.prefix;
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
  // Where the window would go, looked at before Qt can abort on a display it cannot open. The
  // display is asked as soon as this copy holds the lock: its answer comes while the places are
  // read.
  std::optional<DisplayLook> look;
  const auto askTheDisplay = [&look] {
    if (!RunsWithoutDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                            std::getenv("QT_QPA_PLATFORM")))
      look.emplace(PlatformCandidates(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                                      std::getenv("XDG_SESSION_TYPE")));
  };
  const auto lookAtTheDisplay = [&look]() -> DisplayChoice {
    if (look) return look->Choice();
    return {DisplayChoice::Outcome::kWithoutScreen, "", {}};
  };

  // A second copy ends at once, without a window and without the settings. How it ends depends on
  // the display only with "/a" (SecondCopyEnding), so only then does it ask the display.
  const auto lock = SingleInstanceLock::TryAcquire();
  if (!lock) {
    if (autoCallUp) askTheDisplay();
    const bool withoutWindow = autoCallUp && lookAtTheDisplay().outcome != DisplayChoice::Outcome::kWindow;
    const SecondCopyEnd end = SecondCopyEnding(withoutWindow, autoCallUp);
    if (!end.line.empty()) std::fprintf(stderr, "%s\n", end.line.c_str());
    return end.status;
  }
  askTheDisplay();
  if (!lock->held())
    std::fprintf(stderr, "%s\n",
                 ShownText("ravelko: running without the single-instance lock: " + lock->problem()).c_str());
  // Without a display and without "/a" nothing is to be done, and nothing is read for it.
  std::optional<StartPlaces> places;
  if (look || autoCallUp) places.emplace(ProgramHostPath());

  const DisplayChoice display = lookAtTheDisplay();
  if (display.outcome == DisplayChoice::Outcome::kNone) {
    std::fprintf(stderr, "%s\n", CannotOpenDisplayLine(display.reasons, autoCallUp).c_str());
    if (!autoCallUp) return kExitNoDisplay;
  }
  if (display.outcome != DisplayChoice::Outcome::kWindow)
    return RunHeadless(argumentText, places ? &*places : nullptr);

  // Qt comes only now, with the window part: a run without a window never loads it.
  const WindowPart window = LoadWindowPart();
  if (!window.loaded()) {
    std::fprintf(stderr, "%s\n", window.problem.c_str());
    return kExitNoDisplay;
  }
  const RavelkoWindowStart start{argv[0], display.platform.c_str(), argumentText.c_str(), &*places};
  return window.runWindow(&start);  // the lock is held until the window has closed
}

}  // namespace
}  // namespace ravelko

int main(int argc, char** argv) {
  return ravelko::Run(argc, argv);
}
