// A single-line edit box for direct input that can still be left: the input method stays enabled,
// and on getting the focus the box asks the input method to pass keys through as typed (closed),
// so the user's own key opens it for a kanji name; when the focus leaves, the input method's state
// from before comes back. Entering the box by Tab or a mnemonic does not select its text.
#pragma once

#include <QLineEdit>
#include <optional>

namespace ravelko {

class InputMethodSwitch;

class DirectInputEdit : public QLineEdit {
 public:
  explicit DirectInputEdit(QWidget* parent = nullptr);

  // The switch asked on focus changes (by default the session's, SessionInputMethodSwitch()).
  void setInputMethodSwitch(InputMethodSwitch* inputMethod) { inputMethod_ = inputMethod; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Finds the input method's state and closes it when open; asks again while the framework cannot
  // tell yet, at most triesLeft more times. entry: the focus entry it belongs to.
  void AskForDirectInput(unsigned entry, int triesLeft);
  bool StillEntered(unsigned entry) const;

  InputMethodSwitch* inputMethod_;
  std::optional<bool> composingBefore_;  // the state found on entry; nullopt: none known
  bool focused_ = false;
  unsigned entry_ = 0;  // counts the focus entries, so a request left from an earlier one is dropped
};

}  // namespace ravelko
