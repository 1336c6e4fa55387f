#include "platform/display_answer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "text/env_value.h"

namespace ravelko {
namespace {

using Clock = std::chrono::steady_clock;

// The question runs in a child, which says its answer in one byte; past the deadline the child is
// killed and the display counts as silent. The child touches nothing of ours and leaves by _exit.
template <typename Ask>
DisplayAnswer AskInChild(Ask ask, DisplayDeadline deadline) {
  int answerPipe[2];
  if (::pipe2(answerPipe, O_CLOEXEC) != 0) return DisplayAnswer::kNoServer;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(answerPipe[0]);
    ::close(answerPipe[1]);
    return DisplayAnswer::kNoServer;
  }
  if (child == 0) {
    ::close(answerPipe[0]);
    // The libraries' own complaints are not the user's business: the answer says it all.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::signal(SIGPIPE, SIG_IGN);  // a server that hangs up is a failed connection, not a signal
    const auto answer = static_cast<unsigned char>(ask());
    [[maybe_unused]] const ssize_t put = ::write(answerPipe[1], &answer, 1);
    ::_exit(0);
  }
  ::close(answerPipe[1]);

  DisplayAnswer answer = DisplayAnswer::kSilent;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watch{answerPipe[0], POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      unsigned char byte = 0;
      ssize_t got;
      while ((got = ::read(answerPipe[0], &byte, 1)) < 0 && errno == EINTR) {
      }
      // No byte: the child died on the way (a library's abort); no server it could use.
      answer = got == 1 ? static_cast<DisplayAnswer>(byte) : DisplayAnswer::kNoServer;
    }
    break;
  }
  ::close(answerPipe[0]);
  if (answer == DisplayAnswer::kSilent) ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return answer;
}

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

enum class Protocol { kX11, kWayland };

// Only silence is remembered: it is the one answer that costs the wait, and any other is had again
// at once, as the display is now.
DisplayAnswer AnsweredOnce(Protocol protocol, const char* name, DisplayDeadline deadline) {
  static std::mutex mutex;
  static std::set<std::pair<Protocol, std::string>> silent;
  const std::lock_guard lock(mutex);
  const auto key = std::make_pair(protocol, std::string(name != nullptr ? name : ""));
  if (silent.contains(key)) return DisplayAnswer::kSilent;
  const DisplayAnswer answer =
      protocol == Protocol::kX11 ? X11Answer(name, deadline) : WaylandAnswer(name, deadline);
  if (answer == DisplayAnswer::kSilent) silent.insert(key);
  return answer;
}

}  // namespace

DisplayAnswer X11Answer(const char* display, DisplayDeadline deadline) {
  if (!IsSet(display)) return DisplayAnswer::kNotNamed;  // xcb would take DISPLAY; the caller named none
  return AskInChild([display] { return AskX11(display); }, deadline);
}

DisplayAnswer WaylandAnswer(const char* waylandDisplay, DisplayDeadline deadline) {
  if (waylandDisplay != nullptr && *waylandDisplay == '\0') return DisplayAnswer::kNotNamed;
  return AskInChild([waylandDisplay] { return AskWayland(waylandDisplay); }, deadline);
}

DisplayAnswer X11AnswerOnce(const char* display, DisplayDeadline deadline) {
  return AnsweredOnce(Protocol::kX11, display, deadline);
}

DisplayAnswer WaylandAnswerOnce(const char* waylandDisplay, DisplayDeadline deadline) {
  return AnsweredOnce(Protocol::kWayland, waylandDisplay, deadline);
}

bool WindowsProgramsHaveDisplay() {
  const DisplayDeadline deadline = Clock::now() + kDisplayAnswerTime;
  const char* display = std::getenv("DISPLAY");
  if (IsSet(display) && X11AnswerOnce(display, deadline) == DisplayAnswer::kAnswers) return true;
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  return IsSet(waylandDisplay) && WaylandAnswerOnce(waylandDisplay, deadline) == DisplayAnswer::kAnswers;
}

}  // namespace ravelko
