#include "platform/display_answer.h"

#include <fcntl.h>
#include <poll.h>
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

// The child says its answer in one byte. It touches nothing of ours and leaves by _exit.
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
  int answerPipe[2];
  if (::pipe2(answerPipe, O_CLOEXEC) != 0) {
    answer_ = DisplayAnswer::kNoServer;
    return;
  }
  child_ = ::fork();
  if (child_ < 0) {
    ::close(answerPipe[0]);
    ::close(answerPipe[1]);
    answer_ = DisplayAnswer::kNoServer;
    return;
  }
  if (child_ == 0) {
    ::close(answerPipe[0]);
    // The libraries' own complaints are not the user's business: the answer says it all.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::signal(SIGPIPE, SIG_IGN);  // a server that hangs up is a failed connection, not a signal
    const auto answer =
        static_cast<unsigned char>(protocol == Protocol::kX11 ? AskX11(name) : AskWayland(name));
    [[maybe_unused]] const ssize_t put = ::write(answerPipe[1], &answer, 1);
    ::_exit(0);
  }
  ::close(answerPipe[1]);
  answerFd_ = answerPipe[0];
}

DisplayQuestion::DisplayQuestion(DisplayQuestion&& other) noexcept
    : key_(std::move(other.key_)),
      answer_(other.answer_),
      child_(std::exchange(other.child_, -1)),
      answerFd_(std::exchange(other.answerFd_, -1)) {}

DisplayQuestion::~DisplayQuestion() {
  if (answerFd_ >= 0) ::close(answerFd_);
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

DisplayAnswer DisplayQuestion::Await(DisplayDeadline deadline) {
  if (answer_) return *answer_;
  DisplayAnswer answer = DisplayAnswer::kSilent;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watch{answerFd_, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      unsigned char byte = 0;
      ssize_t got;
      while ((got = ::read(answerFd_, &byte, 1)) < 0 && errno == EINTR) {
      }
      // No byte: the child died on the way (a library's abort); no server it could use.
      answer = got == 1 ? static_cast<DisplayAnswer>(byte) : DisplayAnswer::kNoServer;
    }
    break;
  }
  ::close(answerFd_);
  answerFd_ = -1;
  if (answer == DisplayAnswer::kSilent) {
    ::kill(child_, SIGKILL);
    const std::lock_guard lock(silentMutex);
    silentDisplays.insert({static_cast<int>(key_.first), key_.second});
  }
  while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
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
