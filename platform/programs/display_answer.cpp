#include "platform/programs/display_answer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/programs/child_process.h"
#include "text/env_value.h"

namespace ravelko {
namespace {

using Clock = std::chrono::steady_clock;

DisplayAnswer AskX11(const char* display) {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(display, &screen);
  DisplayAnswer answer = DisplayAnswer::kNoServer;
  const int error = xcb_connection_has_error(connection);
  if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
    answer = DisplayAnswer::kNoScreen;  // libxcb checks the number against the server's roots itself
  } else if (error == 0) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (screen < 0 || screen >= xcb_setup_roots_length(setup)) {
      answer = DisplayAnswer::kNoScreen;
    } else if (xcb_get_input_focus_reply_t* reply =
                   xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) {
      std::free(reply);
      answer = DisplayAnswer::kAnswers;
    }
  }
  xcb_disconnect(connection);
  return answer;
}

DisplayAnswer AskWayland(const char* waylandDisplay) {
  ::unsetenv("WAYLAND_SOCKET");  // a socket handed down is the parent's to use, once
  wl_display* display = wl_display_connect(waylandDisplay);
  if (display == nullptr) return DisplayAnswer::kNoServer;
  const DisplayAnswer answer =
      wl_display_roundtrip(display) >= 0 ? DisplayAnswer::kAnswers : DisplayAnswer::kNoServer;
  wl_display_disconnect(display);
  return answer;
}

// The displays found silent in this process. Only silence is remembered: it is the one answer that
// costs the wait, and any other is had again at once, as the display is now.
std::mutex silentMutex;
std::set<std::pair<int, std::string>> silentDisplays;

}  // namespace

DisplayQuestion DisplayQuestion::ToX11(const char* display) {
  return DisplayQuestion(Protocol::kX11, display);
}

DisplayQuestion DisplayQuestion::ToWayland(const char* waylandDisplay) {
  return DisplayQuestion(Protocol::kWayland, waylandDisplay);
}

// The child says its answer by its exit status. It touches nothing of ours and leaves by _exit.
DisplayQuestion::DisplayQuestion(Protocol protocol, const char* name)
    : key_(protocol, name != nullptr ? name : "") {
  const bool named = protocol == Protocol::kX11 ? IsSet(name) : (name == nullptr || *name != '\0');
  if (!named) {
    answer_ = DisplayAnswer::kNotNamed;  // xcb would take DISPLAY itself; the caller named none
    return;
  }
  {
    const std::lock_guard lock(silentMutex);
    if (silentDisplays.contains({static_cast<int>(protocol), key_.second})) {
      answer_ = DisplayAnswer::kSilent;
      return;
    }
  }
  Result<ChildProcess> child = ChildProcess::Run([protocol, name] {
    ::signal(SIGPIPE, SIG_IGN);  // a server that hangs up is a failed connection, not a signal
    return static_cast<int>(protocol == Protocol::kX11 ? AskX11(name) : AskWayland(name));
  });
  if (!child) {
    answer_ = DisplayAnswer::kNoServer;
    return;
  }
  child_.emplace(std::move(*child));
}

DisplayQuestion::DisplayQuestion(DisplayQuestion&& other) noexcept = default;

DisplayQuestion::~DisplayQuestion() = default;  // a child still asking is killed with it

DisplayAnswer DisplayQuestion::Await(DisplayDeadline deadline) {
  if (answer_) return *answer_;
  const Result<int> status = child_->WaitUntil(deadline);
  child_.reset();
  DisplayAnswer answer = DisplayAnswer::kNoServer;
  if (status.error() == ETIMEDOUT) {
    answer = DisplayAnswer::kSilent;
    const std::lock_guard lock(silentMutex);
    silentDisplays.insert({static_cast<int>(key_.first), key_.second});
  } else if (status && WIFEXITED(*status) &&
             WEXITSTATUS(*status) <= static_cast<int>(DisplayAnswer::kSilent)) {
    answer = static_cast<DisplayAnswer>(WEXITSTATUS(*status));
  }  // else the child died on the way (a library's abort): no server it could use
  answer_ = answer;
  return answer;
}

DisplayAnswer X11Answer(const char* display, DisplayDeadline deadline) {
  return DisplayQuestion::ToX11(display).Await(deadline);
}

DisplayAnswer WaylandAnswer(const char* waylandDisplay, DisplayDeadline deadline) {
  return DisplayQuestion::ToWayland(waylandDisplay).Await(deadline);
}

bool WindowsProgramsHaveDisplay() {
  const DisplayDeadline deadline = Clock::now() + kDisplayAnswerTime;
  const char* display = std::getenv("DISPLAY");
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  if (!IsSet(display) && !IsSet(waylandDisplay)) return false;
  DisplayQuestion x11 = DisplayQuestion::ToX11(display);
  DisplayQuestion wayland = DisplayQuestion::ToWayland(IsSet(waylandDisplay) ? waylandDisplay : "");
  return x11.Await(deadline) == DisplayAnswer::kAnswers || wayland.Await(deadline) == DisplayAnswer::kAnswers;
}

}  // namespace ravelko
