// Whether a display server answers, asked before anything depends on it: a Qt platform that
// cannot connect ends the process, and one that connects to a server that never answers waits for
// ever. Each question is put to the server by a thread of its own that is given up at a deadline,
// since a connection to a stopped server or to a socket nobody serves blocks without limit: a thread
// given up stays blocked, holding one socket, until the process ends. A thread, not a child
// process: a fork of the program costs more than the question itself, in the window's start.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ravelko {

// The time a display is given to answer, for everything looked at before one run: long enough
// for a busy machine's server, short enough that a hung one cannot pile up runs from cron.
inline constexpr std::chrono::milliseconds kDisplayAnswerTime{2000};

using DisplayDeadline = std::chrono::steady_clock::time_point;

enum class DisplayAnswer {
  kAnswers,   // it answered a round trip (and, for X11, has the screen named)
  kNotNamed,  // nothing names one (the variable unset or empty)
  kNoServer,  // no server could be reached, or it ended the connection
  kNoScreen,  // an X11 server answered, but has no screen of the number named
  kSilent,    // it took the connection but gave no answer before the deadline
};

// An X11 display that answered keeps the question's connection for as long as the question lives: a
// server with no other client resets when its last one leaves, and turns away a client that
// connects meanwhile, which would be the window's own connection right after the question.
//
// One question, put at once and awaited later, so that several displays are asked together and
// one deadline covers them all. A display that stayed silent once in this process counts as silent
// without being asked again: a run that looked at its display before Qt and then starts a Windows
// program waits for a hung server only once.
class DisplayQuestion {
 public:
  // The X11 display `display` names (as DISPLAY: ":0", ":0.1", "host:0"; empty or null: none).
  static DisplayQuestion ToX11(const char* display);
  // The Wayland compositor `waylandDisplay` names (as WAYLAND_DISPLAY; null for libwayland's
  // default, "wayland-0"; empty: none). A compositor that handed this process a connection of its
  // own (WAYLAND_SOCKET) counts as answering without being asked: that connection can be taken only
  // once, and it is left for the window.
  static DisplayQuestion ToWayland(const char* waylandDisplay);

  DisplayQuestion(DisplayQuestion&& other) noexcept;
  DisplayQuestion(const DisplayQuestion&) = delete;
  DisplayQuestion& operator=(const DisplayQuestion&) = delete;
  DisplayQuestion& operator=(DisplayQuestion&&) = delete;
  ~DisplayQuestion();  // one not awaited is given up: its thread ends on its own; a kept
                       // connection is closed

  // The answer, waited for until `deadline` at most; later calls give the same answer.
  DisplayAnswer Await(DisplayDeadline deadline);

 private:
  enum class Protocol { kX11, kWayland };
  DisplayQuestion(Protocol protocol, const char* name);

  struct Asking;  // shared with the thread that asks

  std::pair<Protocol, std::string> key_;
  std::optional<DisplayAnswer> answer_;
  std::shared_ptr<Asking> asking_;        // while the question is put
  std::shared_ptr<void> keptConnection_;  // an answering X11 display's, once awaited
};

// Loads libxcb and libwayland-client now, in this thread; otherwise the first question's own thread
// loads the one it needs. For a caller that is about to fork while questions may be starting: the
// child must not find the loader's lock held by a thread it does not have.
void LoadDisplayLibraries();

// One question each, awaited at once.
DisplayAnswer X11Answer(const char* display, DisplayDeadline deadline);
DisplayAnswer WaylandAnswer(const char* waylandDisplay, DisplayDeadline deadline);

// Whether a Windows program run through Wine has a display to show its window on: the X11
// display of DISPLAY or the Wayland compositor of WAYLAND_DISPLAY answers (both asked together,
// within kDisplayAnswerTime).
bool WindowsProgramsHaveDisplay();

}  // namespace ravelko
