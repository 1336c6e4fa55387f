// The input method's own switch between composing and direct input. Qt can only enable or disable
// the input method for a widget, which leaves a user no way to open it; the framework's switch is
// asked for instead. Library target: ravelko_window.
#pragma once

#include <optional>

namespace ravelko {

class InputMethodSwitch {
 public:
  virtual ~InputMethodSwitch() = default;
  // Whether the input method composes for the focused input now; nullopt when no framework answers
  // or it has no input to tell about yet.
  virtual std::optional<bool> Composing() = 0;
  // Asks the framework to compose (open) or to pass keys through as typed (close, direct input).
  virtual void SetComposing(bool composing) = 0;
};

// fcitx5's controller on the session bus (as "fcitx5-remote -o" and "-c" use it). Without fcitx5
// Composing() answers nullopt and SetComposing() does nothing. Other frameworks (IBus) take no
// such request from a program; the user's own key still opens and closes them.
InputMethodSwitch& SessionInputMethodSwitch();

}  // namespace ravelko
