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
  std::optional<bool> Composing() override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    const QDBusMessage reply = bus.call(Call(QStringLiteral("State")), QDBus::Block, kStateTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const int state = reply.arguments().first().toInt();
    if (state == kFcitxNoInput) return std::nullopt;
    return state == kFcitxActive;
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
