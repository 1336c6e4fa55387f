#include "app/display_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/display_choice.h"
#include "app/window_part_loader.h"

namespace ravelko {
namespace {

bool X11Opens() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);  // DISPLAY, as Qt's xcb platform
  const bool opens = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opens;
}

bool WaylandOpens() {
  // A socket handed down in WAYLAND_SOCKET can be taken only once: it is left for Qt.
  if (std::getenv("WAYLAND_SOCKET") != nullptr) return true;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  wl_display_disconnect(display);
  return true;
}

// Any other platform plugin can only be tried by starting it, which ends a process that it fails
// in: a child starts it and says by its status whether it came up with a screen.
bool PlatformStarts(const std::string& candidate) {
  constexpr auto kLimit = std::chrono::seconds(10);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // A platform that fails aborts: the child then just ends, leaving no core file behind.
    ::signal(SIGABRT, [](int) { ::_exit(1); });
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    const WindowPart window = LoadWindowPart();  // Qt, in the child only
    ::_exit(window.loaded() && window.platformStarts(candidate.c_str()) != 0 ? 0 : 1);
  }
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

DisplayChoice ChooseDisplay(const std::vector<std::string>& candidates) {
  DisplayChoice choice;
  if (candidates.empty()) choice.reasons.push_back(PlatformCannotStart(""));
  for (const std::string& candidate : candidates) {
    bool opens = false;
    switch (KindOfPlatform(candidate)) {
      case PlatformKind::kWithoutScreen:
        choice.outcome = DisplayChoice::Outcome::kWithoutScreen;
        choice.platform = candidate;
        return choice;
      case PlatformKind::kX11:
        opens = X11Opens();
        if (!opens) choice.reasons.push_back(X11Unreachable(std::getenv("DISPLAY")));
        break;
      case PlatformKind::kWayland:
        opens = WaylandOpens();
        if (!opens) choice.reasons.push_back(WaylandUnreachable(std::getenv("WAYLAND_DISPLAY")));
        break;
      case PlatformKind::kOther:
        opens = PlatformStarts(candidate);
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
