#include "app/display_probe.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/display_choice.h"
#include "app/window_part_loader.h"
#include "platform/programs/child_process.h"
#include "platform/programs/display_answer.h"

namespace ravelko {
namespace {

// Any other platform plugin can only be tried by starting it, which ends a process that it fails
// in: a child starts it and says by its status whether it came up with a screen. A child still
// starting at the deadline is killed: the platform counts as one that cannot start.
bool PlatformStarts(const std::string& candidate, DisplayDeadline deadline) {
  Result<ChildProcess> child = ChildProcess::Run([&candidate] {
    // A platform that fails aborts: the child then just ends, leaving no core file behind.
    ::signal(SIGABRT, [](int) { ::_exit(1); });
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const WindowPart window = LoadWindowPart();  // Qt, in the child only
    return window.loaded() && window.platformStarts(candidate.c_str()) != 0 ? 0 : 1;
  });
  if (!child) return false;
  const Result<int> status = child->WaitUntil(deadline);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace

DisplayLook::DisplayLook(std::vector<std::string> candidates)
    : candidates_(std::move(candidates)),
      // One deadline for every candidate, so no server, however it hangs, holds a start longer. The
      // X11 and Wayland displays are asked together, so a hung compositor tried first leaves the X11
      // display its answer; they are then taken in Qt's order.
      deadline_(std::chrono::steady_clock::now() + kDisplayAnswerTime) {
  // Another platform is tried in a forked child (PlatformStarts), which loads the window part: the
  // questions' threads are to find their libraries loaded already, so that none of them holds the
  // loader when the child is made.
  for (const std::string& candidate : candidates_)
    if (KindOfPlatform(candidate) == PlatformKind::kOther) {
      LoadDisplayLibraries();
      break;
    }
  // A socket handed down in WAYLAND_SOCKET can be taken only once: it is left for Qt.
  const bool waylandHandedDown = std::getenv("WAYLAND_SOCKET") != nullptr;
  for (const std::string& candidate : candidates_) {
    const PlatformKind kind = KindOfPlatform(candidate);
    if (kind == PlatformKind::kX11 && !x11_) x11_.emplace(DisplayQuestion::ToX11(std::getenv("DISPLAY")));
    if (kind == PlatformKind::kWayland && !wayland_ && !waylandHandedDown)
      wayland_.emplace(DisplayQuestion::ToWayland(std::getenv("WAYLAND_DISPLAY")));
  }
}

DisplayLook::~DisplayLook() = default;

const DisplayChoice& DisplayLook::Choice() {
  if (choice_) return *choice_;
  const char* display = std::getenv("DISPLAY");  // as Qt's platforms take them
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  DisplayChoice& choice = choice_.emplace();
  if (candidates_.empty()) choice.reasons.push_back(PlatformCannotStart(""));
  for (const std::string& candidate : candidates_) {
    bool opens = false;
    switch (KindOfPlatform(candidate)) {
      case PlatformKind::kWithoutScreen:
        choice.outcome = DisplayChoice::Outcome::kWithoutScreen;
        choice.platform = candidate;
        return choice;
      case PlatformKind::kX11: {
        const DisplayAnswer answer = x11_->Await(deadline_);
        opens = answer == DisplayAnswer::kAnswers;
        if (!opens) choice.reasons.push_back(X11Unreachable(display, answer));
        break;
      }
      case PlatformKind::kWayland: {
        if (!wayland_) {  // handed down
          opens = true;
          break;
        }
        const DisplayAnswer answer = wayland_->Await(deadline_);
        opens = answer == DisplayAnswer::kAnswers;
        if (!opens) choice.reasons.push_back(WaylandUnreachable(waylandDisplay, answer));
        break;
      }
      case PlatformKind::kOther:
        opens = PlatformStarts(candidate, deadline_);
        if (!opens) choice.reasons.push_back(PlatformCannotStart(candidate));
        break;
    }
    if (opens) {
      choice.outcome = DisplayChoice::Outcome::kWindow;
      choice.platform = candidate;
      return choice;
    }
  }
  return choice;
}

}  // namespace ravelko
