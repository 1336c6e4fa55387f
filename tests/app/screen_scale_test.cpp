// The stored window position counts screen pixels at any scale: the real program on a private
// Xvfb display (no window manager, so the window stands exactly where the program puts it), scaled
// by Qt's QT_SCALE_FACTOR, reopens where it was closed, scaled or not.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/places/profile.h"
#include "tests/app/child_process.h"
#include "tests/app/program_runner.h"
#include "tests/app/x11_probe.h"
#include "tests/app/xvfb_server.h"

namespace ravelko {
namespace {

using ravelko::testing::ProgramRun;
using ravelko::testing::ProgramSandbox;
using ravelko::testing::WaitUntil;
using ravelko::testing::X11Probe;
using ravelko::testing::XvfbServer;

constexpr char kWindowCaption[] = "送信ﾃｷｽﾄﾗﾝﾁｬ for Bolvane";

class ScreenScaleTest : public ::testing::Test {
 protected:
  ScreenScaleTest() : box_(RAVELKO_PROGRAM) {
    box_.env()["LSAN_OPTIONS"] = "suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
  }

  void SetUp() override {
    if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(probe_.connected());
    box_.env()["DISPLAY"] = server_.display();
  }

  struct Shown {
    int left = 0, top = 0, width = 0;
  };

  // Starts the program at this scale, notes where its window stands and how wide it is, and closes
  // it as a window manager's close box would. Nullopt when it did not show or did not end.
  std::optional<Shown> OpenAndClose(const char* scale) {
    box_.env()["QT_SCALE_FACTOR"] = scale;
    ProgramRun run = box_.Start({});
    xcb_window_t window = XCB_WINDOW_NONE;
    if (!WaitUntil([&] { return (window = probe_.FindShown(kWindowCaption)) != XCB_WINDOW_NONE; })) {
      ADD_FAILURE() << "no window at scale " << scale << "; " << run.Stderr();
      return std::nullopt;
    }
    const auto position = probe_.ScreenPosition(window);
    const auto box = probe_.Geometry(window);
    probe_.AskToClose(window);
    if (run.Wait() != 0 || !position || !box) {
      ADD_FAILURE() << "did not close at scale " << scale << "; " << run.Stderr();
      return std::nullopt;
    }
    return Shown{position->first, position->second, box->width};
  }

  std::optional<std::string> Setting(const char* key) const {
    return ReadProfileString(box_.settingsFile().string(), "Ravelko", key);
  }

  ProgramSandbox box_;
  XvfbServer server_;
  X11Probe probe_{server_.display()};
};

TEST_F(ScreenScaleTest, TheWindowReopensWhereItWasWhateverTheScale) {
  std::ofstream(box_.settingsFile(), std::ios::binary) << "[Ravelko]\r\nFormLeft=300\r\nFormTop=200\r\n";

  const std::optional<Shown> doubled = OpenAndClose("2");
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->left, 300);
  EXPECT_EQ(doubled->top, 200);
  EXPECT_EQ(Setting("FormLeft"), "300");
  EXPECT_EQ(Setting("FormTop"), "200");

  const std::optional<Shown> plain = OpenAndClose("1");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->left, 300);
  EXPECT_EQ(plain->top, 200);
  EXPECT_EQ(doubled->width, 2 * plain->width) << "the scale factor was not in effect";
  EXPECT_EQ(Setting("FormLeft"), "300");
  EXPECT_EQ(Setting("FormTop"), "200");
}

TEST_F(ScreenScaleTest, TheWindowIsCentredOnTheScreenByItsScaledSize) {
  // No stored position: centred by the design size, which doubles with the scale (397 x 127 at 1).
  const std::optional<Shown> doubled = OpenAndClose("2");
  ASSERT_TRUE(doubled);
  EXPECT_NEAR(doubled->left, (1024 - 2 * 397) / 2, 1);
  EXPECT_NEAR(doubled->top, (768 - 2 * 127) / 2, 1);
}

}  // namespace
}  // namespace ravelko
