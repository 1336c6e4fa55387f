// The input method's own switch between composing and direct input. Qt can only enable or disable
// the input method for a widget, which leaves a user no way to open it; the framework's switch is
// asked for instead. Library target: ravelko_window.
#pragma once

#include <functional>

class QObject;

namespace ravelko {

class InputMethodSwitch {
 public:
  enum class State {
    kNoFramework,  // nothing answers: no such framework runs
    kNotYet,       // it runs but cannot tell yet: it knows no input for the window, or is busy
    kDirect,       // keys pass through as typed
    kComposing,    // the input method is open
  };

  virtual ~InputMethodSwitch() = default;
  // Asks for the state of the input that has the focus; the answer comes later, from the event
  // loop, and never once `context` is gone.
  virtual void AskState(QObject* context, std::function<void(State)> answer) = 0;
  // Asks the framework to compose (open) or to pass keys through as typed (close, direct input).
  virtual void SetComposing(bool composing) = 0;
};

// fcitx5's controller on the session bus (as "fcitx5-remote -o" and "-c" use it). Without fcitx5
// the answer is kNoFramework and SetComposing() does nothing. Other frameworks (IBus) take no such
// request from a program; the user's own key still opens and closes them.
InputMethodSwitch& SessionInputMethodSwitch();

}  // namespace ravelko
