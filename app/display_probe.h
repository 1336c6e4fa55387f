// Looks whether the window's display can be opened, before any Qt starts (a Qt platform that
// cannot connect aborts the process): an X11 connection for xcb, a Wayland connection for the
// Wayland platforms (each must answer a round trip; an X11 one must have the screen named), and for
// any other platform a start of it in a child process. All of it within one deadline
// (kDisplayAnswerTime): a display that has not answered by then counts as one that cannot be opened.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/programs/display_answer.h"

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

// The look at the candidates (app/display_choice.h) on this process's environment: the X11 and
// Wayland questions are put when it is made, so that their answers come while the program does
// other work, and the deadline runs from then; Choice() tries the candidates in their order.
class DisplayLook {
 public:
  explicit DisplayLook(std::vector<std::string> candidates);
  DisplayLook(const DisplayLook&) = delete;
  DisplayLook& operator=(const DisplayLook&) = delete;
  ~DisplayLook();

  // Waits for the answers it needs (within the deadline); later calls give the same choice.
  const DisplayChoice& Choice();

 private:
  std::vector<std::string> candidates_;
  DisplayDeadline deadline_;
  std::optional<DisplayQuestion> x11_, wayland_;
  std::optional<DisplayChoice> choice_;
};

}  // namespace ravelko
