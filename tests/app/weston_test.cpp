// The program in a Wayland session: Debian's weston with its headless back end, started by the test
// on a socket of its own, and Qt's Wayland platform (qt6-wayland). A compositor activates a new
// window only on its own terms (this one never does, having no seat), so "/a" runs its call-up when
// the window is first shown on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/places/profile.h"
#include "tests/app/child_process.h"
#include "tests/app/program_runner.h"
#include "tests/support/wait_until.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ravelko::testing::ChildProcess;
using ravelko::testing::GiveTimeToHappen;
using ravelko::testing::ProgramRun;
using ravelko::testing::ProgramSandbox;
using ravelko::testing::ReadText;
using ravelko::testing::WaitUntil;

constexpr char kWeston[] = "/usr/bin/weston";
constexpr char kWaylandPlugin[] = RAVELKO_QT_PLUGINS "/platforms/libqwayland-generic.so";
constexpr char kSocket[] = "wayland-ravelko-test";

class WestonTest : public ::testing::Test {
 protected:
  WestonTest() : box_(RAVELKO_PROGRAM) {
    box_.env()["LSAN_OPTIONS"] = "suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
  }

  void SetUp() override {
    if (::access(kWeston, X_OK) != 0) GTEST_SKIP() << kWeston << " is not installed";
    if (::access(kWaylandPlugin, R_OK) != 0)
      GTEST_SKIP() << kWaylandPlugin << " is not installed (qt6-wayland)";
    const fs::path home = box_.dir().MakeDir("weston-home");
    compositor_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{kWeston, "--backend=headless-backend.so", "--socket="s + kSocket,
                                 "--idle-time=0", "--no-config"},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", box_.runtimeDir().string()},
                                           {"HOME", home.string()},
                                           {"XDG_CONFIG_HOME", (home / "config").string()},
                                           {"PATH", "/usr/bin:/bin"}},
        box_.dir().path() / "weston.log");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(box_.runtimeDir() / kSocket); }))
        << "weston did not start: " << ReadText(box_.dir().path() / "weston.log");
    // A Wayland session as a desktop sets it up, without an X display beside it.
    box_.env()["WAYLAND_DISPLAY"] = kSocket;
    box_.env()["XDG_SESSION_TYPE"] = "wayland";
    std::ofstream(box_.settingsFile(), std::ios::binary)
        << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\record.sh\r\nFormLeft=300\r\nFormTop="
           "200\r\n";
    record_ = box_.WriteRecordingEditor();
    sent_ = box_.WriteOnC("comm/send/A.TXT", "a");
    box_.WriteOnC("comm/log/todolst2.dat", "C:\\COMM\\SEND\\A.TXT\0"s);
  }

  std::optional<std::string> Setting(const char* key) const {
    return ReadProfileString(box_.settingsFile().string(), "Ravelko", key);
  }

  // The editor starts recorded so far.
  std::vector<std::string> Started() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(record_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static bool UsesWayland(pid_t pid) {
    return ReadText("/proc/" + std::to_string(pid) + "/maps").find("libqwayland") != std::string::npos;
  }

  ProgramSandbox box_;
  std::unique_ptr<ChildProcess> compositor_;
  fs::path record_, sent_;
};

TEST_F(WestonTest, AutoRunRunsItsOneCallUpAndCloses) {
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(std::chrono::seconds(30)), 0) << run.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return !Started().empty(); }));
  ASSERT_EQ(Started().size(), 1u);
  EXPECT_TRUE(fs::equivalent(Started()[0], sent_));
  // The compositor placed the window; the stored place is left as it was.
  EXPECT_EQ(Setting("FormLeft"), "300");
  EXPECT_EQ(Setting("FormTop"), "200");
  EXPECT_EQ(Setting("AutoExit"), "1");
}

// A second start from a desktop launcher, with the activation token it hands out: the second copy
// ends at once without a call-up and without touching the compositor; the window stays.
TEST_F(WestonTest, SecondStartWithAnActivationTokenEndsAtOnceWithoutACallUp) {
  std::ofstream(box_.settingsFile(), std::ios::app | std::ios::binary) << "AutoExit=0\r\n";
  ProgramRun first = box_.Start({"/a"});
  ASSERT_TRUE(WaitUntil([&] { return !Started().empty() || !first.Running(); })) << "no call-up";
  ASSERT_TRUE(first.Running()) << first.Stderr();
  box_.env()["XDG_ACTIVATION_TOKEN"] = "token-from-the-launcher";
  ProgramRun second = box_.Start({"/a"});
  ASSERT_EQ(second.Wait(std::chrono::seconds(10)), 0) << second.Stderr();
  EXPECT_EQ(second.Stderr(), "");
  GiveTimeToHappen("a second call-up", std::chrono::milliseconds(300), [&] { return Started().size() > 1; });
  EXPECT_EQ(Started().size(), 1u);
  EXPECT_TRUE(first.Running());
}

TEST_F(WestonTest, TheWindowOpensAndStaysWithoutTheAutomaticExit) {
  std::ofstream(box_.settingsFile(), std::ios::app | std::ios::binary) << "AutoExit=0\r\n";
  ProgramRun run = box_.Start({"/a"});
  // The call-up runs once the compositor has shown the window: proof that the window opened.
  ASSERT_TRUE(WaitUntil([&] { return !Started().empty() || !run.Running(); })) << "no call-up";
  ASSERT_TRUE(run.Running()) << run.Stderr();
  EXPECT_TRUE(UsesWayland(run.pid())) << "the program did not run on Qt's Wayland platform";
  GiveTimeToHappen("a second call-up", std::chrono::milliseconds(300), [&] { return Started().size() > 1; });
  EXPECT_EQ(Started().size(), 1u);
  EXPECT_TRUE(run.Running());
}

}  // namespace
}  // namespace ravelko
