#include "window/direct_input_edit.h"

#include <QFocusEvent>

namespace ravelko {

void DirectInputEdit::focusInEvent(QFocusEvent* event) {
  if (!holdsInputMethod_) {
    inputMethodBefore_ = testAttribute(Qt::WA_InputMethodEnabled);
    holdsInputMethod_ = true;
  }
  setAttribute(Qt::WA_InputMethodEnabled, false);
  // QLineEdit selects all on Tab and shortcut entry; this box keeps its caret and selection.
  const Qt::FocusReason reason = event->reason();
  const bool selectsAll =
      reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  QFocusEvent plain(event->type(), selectsAll ? Qt::OtherFocusReason : reason);
  QLineEdit::focusInEvent(&plain);
  event->setAccepted(plain.isAccepted());
}

void DirectInputEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (holdsInputMethod_) {
    setAttribute(Qt::WA_InputMethodEnabled, inputMethodBefore_);
    holdsInputMethod_ = false;
  }
}

}  // namespace ravelko
