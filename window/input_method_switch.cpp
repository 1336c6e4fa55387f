#include "window/input_method_switch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace ravelko {
namespace {

// The state the controller reports for the input context that had the focus last.
constexpr int kFcitxNoInput = 0;
constexpr int kFcitxActive = 2;  // 1: direct input
// A running fcitx5 answers at once; a hung one must not hold the window for long.
constexpr int kStateTimeoutMs = 250;

class FcitxControllerSwitch : public InputMethodSwitch {
 public:
  State Current() override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return State::kNoFramework;
    const QDBusMessage reply = bus.call(Call(QStringLiteral("State")), QDBus::Block, kStateTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return State::kNoFramework;
    switch (reply.arguments().first().toInt()) {
      case kFcitxNoInput:
        return State::kNoInput;
      case kFcitxActive:
        return State::kComposing;
      default:
        return State::kDirect;
    }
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
