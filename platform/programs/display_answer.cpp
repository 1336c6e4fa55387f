#include "platform/programs/display_answer.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "text/env_value.h"

namespace ravelko {
namespace {

using Clock = std::chrono::steady_clock;

// libxcb and libwayland-client are loaded when a display is first asked, not with the program:
// --help, --version, a second copy and a run without a display never load them, and an X11 session
// never loads libwayland-client. A library that is not there is a server that cannot be reached.
template <typename Function>
bool Take(void* library, const char* name, Function*& function) {
  function = reinterpret_cast<Function*>(::dlsym(library, name));
  return function != nullptr;
}

struct XcbCalls {
  decltype(&xcb_connect) connect = nullptr;
  decltype(&xcb_connection_has_error) hasError = nullptr;
  decltype(&xcb_get_setup) setup = nullptr;
  decltype(&xcb_setup_roots_length) rootsLength = nullptr;
  decltype(&xcb_get_input_focus) inputFocus = nullptr;
  decltype(&xcb_get_input_focus_reply) inputFocusReply = nullptr;
  decltype(&xcb_disconnect) disconnect = nullptr;
};

const XcbCalls* Xcb() {
  static const std::optional<XcbCalls> calls = []() -> std::optional<XcbCalls> {
    void* library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);  // kept: Qt's xcb platform takes it too
    XcbCalls c;
    if (library == nullptr || !Take(library, "xcb_connect", c.connect) ||
        !Take(library, "xcb_connection_has_error", c.hasError) || !Take(library, "xcb_get_setup", c.setup) ||
        !Take(library, "xcb_setup_roots_length", c.rootsLength) ||
        !Take(library, "xcb_get_input_focus", c.inputFocus) ||
        !Take(library, "xcb_get_input_focus_reply", c.inputFocusReply) ||
        !Take(library, "xcb_disconnect", c.disconnect))
      return std::nullopt;
    return c;
  }();
  return calls ? &*calls : nullptr;
}

struct WaylandCalls {
  decltype(&wl_display_connect) connect = nullptr;
  decltype(&wl_display_roundtrip) roundtrip = nullptr;
  decltype(&wl_display_disconnect) disconnect = nullptr;
};

const WaylandCalls* Wayland() {
  static const std::optional<WaylandCalls> calls = []() -> std::optional<WaylandCalls> {
    void* library = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    WaylandCalls c;
    if (library == nullptr || !Take(library, "wl_display_connect", c.connect) ||
        !Take(library, "wl_display_roundtrip", c.roundtrip) ||
        !Take(library, "wl_display_disconnect", c.disconnect))
      return std::nullopt;
    return c;
  }();
  return calls ? &*calls : nullptr;
}

// A connection to a display that answered is kept in `kept` rather than closed.
DisplayAnswer AskX11(const char* display, xcb_connection_t*& kept) {
  const XcbCalls* xcb = Xcb();
  if (xcb == nullptr) return DisplayAnswer::kNoServer;
  int screen = 0;
  xcb_connection_t* connection = xcb->connect(display, &screen);
  DisplayAnswer answer = DisplayAnswer::kNoServer;
  const int error = xcb->hasError(connection);
  if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
    answer = DisplayAnswer::kNoScreen;  // libxcb checks the number against the server's roots itself
  } else if (error == 0) {
    const xcb_setup_t* setup = xcb->setup(connection);
    if (screen < 0 || screen >= xcb->rootsLength(setup)) {
      answer = DisplayAnswer::kNoScreen;
    } else if (xcb_get_input_focus_reply_t* reply =
                   xcb->inputFocusReply(connection, xcb->inputFocus(connection), nullptr)) {
      std::free(reply);
      kept = connection;
      return DisplayAnswer::kAnswers;
    }
  }
  xcb->disconnect(connection);
  return answer;
}

DisplayAnswer AskWayland(const char* waylandDisplay) {
  const WaylandCalls* wayland = Wayland();
  if (wayland == nullptr) return DisplayAnswer::kNoServer;
  wl_display* display = wayland->connect(waylandDisplay);
  if (display == nullptr) return DisplayAnswer::kNoServer;
  const DisplayAnswer answer =
      wayland->roundtrip(display) >= 0 ? DisplayAnswer::kAnswers : DisplayAnswer::kNoServer;
  wayland->disconnect(display);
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

struct DisplayQuestion::Asking {
  Asking() = default;
  Asking(const Asking&) = delete;
  Asking& operator=(const Asking&) = delete;
  ~Asking() {
    if (kept != nullptr) Xcb()->disconnect(kept);
  }

  std::mutex mutex;
  std::condition_variable answered;
  std::optional<DisplayAnswer> answer;
  xcb_connection_t* kept = nullptr;  // the X11 connection of a display that answered
};

DisplayQuestion::DisplayQuestion(Protocol protocol, const char* name)
    : key_(protocol, name != nullptr ? name : "") {
  const bool named = protocol == Protocol::kX11 ? IsSet(name) : (name == nullptr || *name != '\0');
  if (!named) {
    answer_ = DisplayAnswer::kNotNamed;  // xcb would take DISPLAY itself; the caller named none
    return;
  }
  if (protocol == Protocol::kWayland && std::getenv("WAYLAND_SOCKET") != nullptr) {
    answer_ = DisplayAnswer::kAnswers;  // libwayland would take the handed-down socket first
    return;
  }
  {
    const std::lock_guard lock(silentMutex);
    if (silentDisplays.contains({static_cast<int>(protocol), key_.second})) {
      answer_ = DisplayAnswer::kSilent;
      return;
    }
  }
  auto asking = std::make_shared<Asking>();
  // The thread takes no signal meant for the process, and a server that hangs up makes its write
  // fail with EPIPE instead of ending the program: it starts with every signal blocked.
  sigset_t all;
  sigset_t previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    std::thread([asking, protocol, name = name != nullptr ? std::optional<std::string>(name) : std::nullopt] {
      const char* asked = name ? name->c_str() : nullptr;
      xcb_connection_t* kept = nullptr;
      const DisplayAnswer answer = protocol == Protocol::kX11 ? AskX11(asked, kept) : AskWayland(asked);
      const std::lock_guard lock(asking->mutex);
      asking->kept = kept;
      asking->answer = answer;
      asking->answered.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    asking.reset();  // no thread to spare: no server this process could ask
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!asking) {
    answer_ = DisplayAnswer::kNoServer;
    return;
  }
  asking_ = std::move(asking);
}

DisplayQuestion::DisplayQuestion(DisplayQuestion&& other) noexcept = default;

DisplayQuestion::~DisplayQuestion() = default;  // a thread still asking keeps what it shares; the kept
                                                // connection closes with the question

DisplayAnswer DisplayQuestion::Await(DisplayDeadline deadline) {
  if (answer_) return *answer_;
  std::unique_lock lock(asking_->mutex);
  const bool answered =
      asking_->answered.wait_until(lock, deadline, [this] { return asking_->answer.has_value(); });
  const DisplayAnswer answer = answered ? *asking_->answer : DisplayAnswer::kSilent;
  if (answered && asking_->kept != nullptr) {
    // The connection is the question's from now on, closed with it.
    keptConnection_ = std::shared_ptr<void>(
        asking_->kept, [](void* kept) { Xcb()->disconnect(static_cast<xcb_connection_t*>(kept)); });
    asking_->kept = nullptr;
  }
  lock.unlock();
  asking_.reset();  // a thread still asking keeps what it shares until it ends
  if (!answered) {
    const std::lock_guard silentLock(silentMutex);
    silentDisplays.insert({static_cast<int>(key_.first), key_.second});
  }
  answer_ = answer;
  return answer;
}

void LoadDisplayLibraries() {
  (void)Xcb();
  (void)Wayland();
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
