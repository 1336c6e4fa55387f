/*
 * Asks the fcitx5 controller over the session bus for its state and tells it to open or close. A
 * query is sent without waiting; its reply passes through StateFrom and reaches the caller's
 * function from the event loop. One object without data of its own serves all callers, and the bus
 * connection is fetched anew on each call.
 */
#include "window/input_method_switch.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QString>

namespace ravelko {
namespace {

// The state the controller reports for the input context that had the focus last.
constexpr int kFcitxNoInput = 0;
constexpr int kFcitxActive = 2;  // 1: direct input
// fcitx5 answers at once unless it is busy (loading an input method); then it is asked again.
constexpr int kStateTimeoutMs = 1000;

InputMethodSwitch::State StateFrom(const QDBusPendingReply<int>& reply) {
  using State = InputMethodSwitch::State;
  // NoReply is what a query ends with when its time runs out, so the framework counts as busy;
  // other errors count as no framework.
  if (reply.isError())
    return reply.error().type() == QDBusError::NoReply ? State::kNotYet : State::kNoFramework;
  switch (reply.value()) {
    case kFcitxNoInput:
      return State::kNotYet;
    case kFcitxActive:
      return State::kComposing;
    default:
      return State::kDirect;
  }
}

class FcitxControllerSwitch : public InputMethodSwitch {
 public:
  void AskState(QObject* context, std::function<void(State)> answer) override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      // Queued rather than called directly, so that here too the answer comes after AskState has
      // returned, and is dropped if the context is destroyed first.
      QMetaObject::invokeMethod(
          context, [answer] { answer(State::kNoFramework); }, Qt::QueuedConnection);
      return;
    }
    // The context is the watcher's parent, so destroying it takes a waiting query along.
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(Call(QStringLiteral("State")), kStateTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
                       // Deferred, since the watcher is still emitting this signal and its reply
                       // is read next.
                       finished->deleteLater();
                       answer(StateFrom(*finished));
                     });
  }

  void SetComposing(bool composing) override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
      bus.send(Call(composing ? QStringLiteral("Activate") : QStringLiteral("Deactivate")));
  }

 private:
  static QDBusMessage Call(const QString& method) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"),
                                       QStringLiteral("org.fcitx.Fcitx.Controller1"), method);
    message.setAutoStartService(false);  // only a framework the user runs
    return message;
  }
};

}  // namespace

InputMethodSwitch& SessionInputMethodSwitch() {
  static FcitxControllerSwitch fcitx;
  return fcitx;
}

}  // namespace ravelko
