// A single-line edit box for direct input: while it has the focus the input method is off, and
// when the focus leaves, the input method comes back as it was. Entering it by Tab or a mnemonic
// does not select its text.
#pragma once

#include <QLineEdit>

namespace ravelko {

class DirectInputEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool inputMethodBefore_ = true;
  bool holdsInputMethod_ = false;
};

}  // namespace ravelko
