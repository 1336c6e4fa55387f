// The edit boxes' direct input under a real input method framework: Debian's fcitx5 with Mozc, on
// a private Xvfb display and session bus started by the test, typed at with XTest (xdotool) as a
// keyboard would. fcitx5 is set to open its input method for every new input (ActiveByDefault), so
// only the box's own request makes keys arrive as typed; its toggle key (Control+space) must still
// turn romaji into kana there. Mozc refuses to run as root: as root, fcitx5 runs as "nobody".
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/child_process.h"
#include "tests/app/xvfb_server.h"
#include "tests/support/temp_dir.h"
#include "window/direct_input_edit.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using ravelko::testing::ChildProcess;
using ravelko::testing::TempDir;
using ravelko::testing::XvfbServer;

constexpr char kFcitx5[] = "/usr/bin/fcitx5";
constexpr char kFcitx5Remote[] = "/usr/bin/fcitx5-remote";
constexpr char kDbusDaemon[] = "/usr/bin/dbus-daemon";
constexpr char kXdotool[] = "/usr/bin/xdotool";
constexpr char kSetpriv[] = "/usr/bin/setpriv";
constexpr char kMozcAddon[] = "/usr/share/fcitx5/addon/mozc.conf";
constexpr char kQtFrontend[] =
    RAVELKO_QT_PLUGINS "/platforminputcontexts/libfcitx5platforminputcontextplugin.so";

// fcitx5-remote's answer for the input that had the focus last.
constexpr int kDirectInput = 1;
constexpr int kComposing = 2;

// Everything the framework needs, started once for the test program: the Qt application must
// meet the display, the bus and the input method module when it is made.
class Desktop {
 public:
  static std::string Missing() {
    for (const char* path :
         {XvfbServer::kProgram, kFcitx5, kFcitx5Remote, kDbusDaemon, kXdotool, kMozcAddon, kQtFrontend})
      if (::access(path, R_OK) != 0) return std::string(path) + " is not installed";
    if (::getuid() == 0 && (::access(kSetpriv, X_OK) != 0 || ::getpwnam("nobody") == nullptr))
      return "running as root, and no way to run fcitx5 as \"nobody\"";
    return {};
  }

  Desktop() {
    if (display_.display().empty()) return;
    // A folder every user can reach: the bus socket and the framework's own home live here.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path home = dir_.MakeDir("fcitx-home");
    dir_.Write("fcitx-home/config/fcitx5/profile",
               "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=mozc\n\n"
               "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
               "[Groups/0/Items/1]\nName=mozc\nLayout=\n\n[GroupOrder]\n0=Default\n");
    dir_.Write("fcitx-home/config/fcitx5/config", "[Behavior]\nActiveByDefault=True\nShareInputState=No\n");
    const fs::path socket = dir_.path() / "bus";
    dir_.Write("bus.conf",
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path=" +
                   socket.string() +
                   "</listen><auth>EXTERNAL</auth>\n"
                   "<policy context=\"default\"><allow user=\"*\"/>"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
    busAddress_ = "unix:path=" + socket.string();
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{kDbusDaemon, "--nofork",
                                 "--config-file=" + (dir_.path() / "bus.conf").string()},
        std::map<std::string, std::string>{}, dir_.path() / "bus.log");
    if (!testing::WaitUntil([&] { return fs::exists(socket); })) return;
    fs::permissions(socket, fs::perms::all);

    std::vector<std::string> command{kFcitx5,
                                     "--disable=wayland,waylandim,notificationitem,kimpanel,clipboard"};
    if (::getuid() == 0) {
      for (const auto& entry : fs::recursive_directory_iterator(home))
        ::lchown(entry.path().c_str(), ::getpwnam("nobody")->pw_uid, ::getpwnam("nobody")->pw_gid);
      ::lchown(home.c_str(), ::getpwnam("nobody")->pw_uid, ::getpwnam("nobody")->pw_gid);
      command.insert(command.begin(), {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    framework_ = std::make_unique<ChildProcess>(
        command,
        std::map<std::string, std::string>{{"DISPLAY", display_.display()},
                                           {"HOME", home.string()},
                                           {"XDG_CONFIG_HOME", (home / "config").string()},
                                           {"XDG_DATA_HOME", (home / "data").string()},
                                           {"XDG_CACHE_HOME", (home / "cache").string()},
                                           {"XDG_RUNTIME_DIR", home.string()},
                                           {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
                                           {"PATH", "/usr/bin:/bin"}},
        dir_.path() / "fcitx5.log");
    ready_ = testing::WaitUntil([&] { return State() >= 0; }, std::chrono::seconds(60));
    if (!ready_) return;

    // The application of this test program, on the display, the bus and fcitx5's Qt module.
    ::setenv("DISPLAY", display_.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_IM_MODULE", "fcitx", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
    ::setenv("HOME", dir_.MakeDir("app-home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.MakeDir("app-home/config").c_str(), 1);
    static int argc = 1;
    static char name[] = "ravelko-fcitx5-test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }

  // Mozc's server leaves fcitx5's process group and can outlive it: whatever still runs with the
  // framework's home is ended with it.
  ~Desktop() {
    framework_.reset();
    const std::string marker = "HOME=" + (dir_.path() / "fcitx-home").string();
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "environ", std::ios::binary);
      for (std::string variable; std::getline(in, variable, '\0');)
        if (variable == marker) ::kill(std::stoi(name), SIGTERM);
    }
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool ready() const { return ready_ && app_ != nullptr; }
  std::string log() const {
    std::ifstream in(dir_.path() / "fcitx5.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // fcitx5-remote's answer (0 no input, 1 direct input, 2 composing), or -1 when it gets none.
  int State() const { return Answer(kFcitx5Remote); }

  // Types at the display as a keyboard would: xdotool's arguments ("type", "ka" or "key", "Return").
  void Keys(const std::string& arguments) const { Answer(std::string(kXdotool) + " " + arguments); }

 private:
  int Answer(const std::string& command) const {
    const std::string line = "DISPLAY=" + display_.display() + " DBUS_SESSION_BUS_ADDRESS=" + busAddress_ +
                             " " + command + " 2>/dev/null";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return -1;
    int value = -1;
    if (std::fscanf(pipe, "%d", &value) != 1) value = -1;
    const int status = ::pclose(pipe);
    return status == 0 ? value : -1;
  }

  TempDir dir_;
  XvfbServer display_;
  std::string busAddress_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> framework_;
  std::unique_ptr<QApplication> app_;
  bool ready_ = false;
};

class Fcitx5Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (Desktop::Missing().empty()) desktop_ = new Desktop();
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }

  void SetUp() override {
    if (const std::string missing = Desktop::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(desktop_->ready()) << "fcitx5 did not come up:\n" << desktop_->log();
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    button_ = new QPushButton(QStringLiteral("呼び出し(&S)"), window_.get());
    edit_ = new DirectInputEdit(window_.get());
    layout->addWidget(button_);
    layout->addWidget(edit_);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(Becomes([&] { return window_->isActiveWindow(); }));
    button_->setFocus();
  }

  // Lets the window's events through until the condition holds (the limit only guards against a
  // hang: the framework answers over the bus, in its own time).
  static bool Becomes(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
      if (timer.elapsed() > 15000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  bool StateBecomes(int state) {
    return Becomes([&] { return desktop_->State() == state; });
  }
  bool TextBecomes(const QString& text) {
    return Becomes([&] { return edit_->text() == text; });
  }

  static Desktop* desktop_;
  std::unique_ptr<QWidget> window_;
  QPushButton* button_ = nullptr;
  DirectInputEdit* edit_ = nullptr;
};

Desktop* Fcitx5Test::desktop_ = nullptr;

TEST_F(Fcitx5Test, KeysArriveAsTypedUntilTheToggleKeyOpensTheInputMethod) {
  edit_->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(StateBecomes(kDirectInput))
      << "the input method was not closed on entry: " << desktop_->State();
  EXPECT_TRUE(edit_->testAttribute(Qt::WA_InputMethodEnabled));

  desktop_->Keys("type ka");
  ASSERT_TRUE(TextBecomes(QStringLiteral("ka"))) << "[" << edit_->text().toStdString() << "]";

  desktop_->Keys("key ctrl+space");  // fcitx5's own toggle key
  ASSERT_TRUE(StateBecomes(kComposing));
  desktop_->Keys("type ka");
  desktop_->Keys("key Return");  // Mozc commits its composition
  EXPECT_TRUE(TextBecomes(QStringLiteral("kaか"))) << "[" << edit_->text().toStdString() << "]";
}

TEST_F(Fcitx5Test, LeavingTheBoxGivesBackTheStateFoundOnEntry) {
  edit_->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(StateBecomes(kDirectInput));
  button_->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(StateBecomes(kComposing));
}

}  // namespace
}  // namespace ravelko
