// Looks whether the window's display can be opened, before any Qt starts (a Qt platform that
// cannot connect aborts the process): an X11 connection for xcb, a Wayland connection for the
// Wayland platforms (each must answer a round trip; an X11 one must have the screen named), and for
// any other platform a start of it in a child process. All of it within one deadline
// (kDisplayAnswerTime): a display that has not answered by then counts as one that cannot be opened.
#pragma once

#include <string>
#include <vector>

namespace ravelko {

struct DisplayChoice {
  enum class Outcome {
    kWindow,         // `platform` opens: start Qt on it
    kWithoutScreen,  // the first that opens has no screen (offscreen, minimal): run without a window
    kNone,           // none opens: `reasons` says why, one for each candidate
  };
  Outcome outcome = Outcome::kNone;
  std::string platform;
  std::vector<std::string> reasons;
};

// Tries the candidates in their order (app/display_choice.h) on this process's environment.
DisplayChoice ChooseDisplay(const std::vector<std::string>& candidates);

}  // namespace ravelko
