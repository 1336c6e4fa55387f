#include "window/direct_input_edit.h"

#include <QFocusEvent>
#include <QMetaObject>
#include <QTimer>

#include "window/input_method_switch.h"

namespace ravelko {
namespace {

// How long the box keeps asking a framework that cannot tell yet: 30 x 100 ms.
constexpr int kTries = 30;
constexpr int kRetryMs = 100;

}  // namespace

DirectInputEdit::DirectInputEdit(QWidget* parent)
    : QLineEdit(parent), inputMethod_(&SessionInputMethodSwitch()) {}

void DirectInputEdit::focusInEvent(QFocusEvent* event) {
  focused_ = true;
  const unsigned entry = ++entry_;
  // Qt tells the input method about the new focus only after this handler: asked now, the
  // framework would close the input method of the input that had the focus before.
  QMetaObject::invokeMethod(
      this, [this, entry] { AskForDirectInput(entry, kTries); }, Qt::QueuedConnection);
  // QLineEdit selects all on Tab and shortcut entry; this box keeps its caret and selection.
  const Qt::FocusReason reason = event->reason();
  const bool selectsAll =
      reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  QFocusEvent plain(event->type(), selectsAll ? Qt::OtherFocusReason : reason);
  QLineEdit::focusInEvent(&plain);
  event->setAccepted(plain.isAccepted());
}

void DirectInputEdit::AskForDirectInput(unsigned entry, int triesLeft) {
  if (!StillEntered(entry)) return;
  inputMethod_->AskState(this, [this, entry, triesLeft](InputMethodSwitch::State state) {
    if (!StillEntered(entry)) return;
    switch (state) {
      case InputMethodSwitch::State::kNoFramework:
        return;
      case InputMethodSwitch::State::kNotYet:
        // The framework makes the window's input, or loads its input method, in its own time.
        if (triesLeft > 0)
          QTimer::singleShot(kRetryMs, this,
                             [this, entry, triesLeft] { AskForDirectInput(entry, triesLeft - 1); });
        return;
      case InputMethodSwitch::State::kDirect:
        composingBefore_ = false;
        return;
      case InputMethodSwitch::State::kComposing:
        composingBefore_ = true;
        inputMethod_->SetComposing(false);
        return;
    }
  });
}

bool DirectInputEdit::StillEntered(unsigned entry) const {
  // The focus has moved on (or left and come back) meanwhile.
  return focused_ && entry == entry_ && inputMethod_ != nullptr;
}

void DirectInputEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  focused_ = false;
  // When the whole window loses the focus, the framework may already serve another program's
  // input; a request now could reach that one. The box closes the input method again on return.
  if (composingBefore_ && inputMethod_ != nullptr && event->reason() != Qt::ActiveWindowFocusReason)
    inputMethod_->SetComposing(*composingBefore_);
  composingBefore_.reset();
}

}  // namespace ravelko
