// Whatever FontSize holds, the program's window is shown: on a private Xvfb display, bare and under
// Debian's openbox, a hand-edited size whose window X11 cannot show (1000, 32767, -32768) gives way
// to the nearest size that shows; the window is mapped and viewable, "/a" runs its call-up, and with
// the automatic exit on the program ends. The close writes the size the font reports.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/places/profile.h"
#include "tests/app/child_process.h"
#include "tests/app/openbox_session.h"
#include "tests/app/program_runner.h"
#include "tests/app/x11_probe.h"
#include "tests/app/xvfb_server.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ravelko::testing::ChildProcess;
using ravelko::testing::kApplicationTitle;
using ravelko::testing::kOpenbox;
using ravelko::testing::kWindowCaption;
using ravelko::testing::ProgramRun;
using ravelko::testing::ProgramSandbox;
using ravelko::testing::ReadText;
using ravelko::testing::WaitUntil;
using ravelko::testing::X11Probe;
using ravelko::testing::XvfbServer;

constexpr int kLargestX11Extent = 32767;

std::size_t LineCount(const fs::path& file) {
  const std::string text = ReadText(file);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The parameter: whether openbox manages the display.
class FontSizeWindowTest : public ::testing::TestWithParam<bool> {
 protected:
  FontSizeWindowTest() : box_(RAVELKO_PROGRAM) {
    box_.env()["LSAN_OPTIONS"] = "suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
  }

  void SetUp() override {
    if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
    if (GetParam() && ::access(kOpenbox, X_OK) != 0) GTEST_SKIP() << kOpenbox << " is not installed";
    const std::string problem = desktop_.Start(box_.dir(), GetParam());
    ASSERT_EQ(problem, "");
    box_.env()["DISPLAY"] = desktop_.server->display();
    record_ = box_.WriteRecordingEditor();
    box_.WriteOnC("comm/send/A.TXT", "a");
    box_.WriteOnC("comm/log/todolst2.dat", "C:\\COMM\\SEND\\A.TXT\0"s);
  }

  void WriteSettings(const std::string& fontSize, bool autoExit) const {
    std::ofstream(box_.settingsFile(), std::ios::binary)
        << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\record.sh\r\nAutoExit="
        << (autoExit ? 1 : 0) << "\r\nFontSize=" << fontSize << "\r\n";
  }

  std::optional<std::string> WrittenFontSize() const {
    return ReadProfileString(box_.settingsFile().string(), "Ravelko", "FontSize");
  }

  // The program's window once it is shown (managed, when openbox runs).
  xcb_window_t WaitForWindow() const {
    xcb_window_t window = XCB_WINDOW_NONE;
    WaitUntil(
        [&] {
          window = GetParam() ? desktop_.probe->FindClient(kWindowCaption)
                              : desktop_.probe->FindShown(kWindowCaption);
          return window != XCB_WINDOW_NONE && desktop_.probe->Viewable(desktop_.probe->TopLevel(window));
        },
        std::chrono::seconds(60));
    return window;
  }

  ProgramSandbox box_;
  testing::TestDesktop desktop_;
  fs::path record_;
};

TEST_P(FontSizeWindowTest, AnyStoredSizeGivesAWindowThatIsShownAndRunsTheCallUp) {
  struct Case {
    const char* stored;
    bool shows;  // as stored; else the nearest size that shows is written back
  };
  const Case cases[] = {{"1000", false}, {"32767", false}, {"-32768", false}, {"0", true}, {"-1", true}};
  std::size_t callUps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // With the automatic exit off the window stays: it is mapped and viewable, within X11's size.
    WriteSettings(c.stored, /*autoExit=*/false);
    ProgramRun staying = box_.Start({"/a"});
    const xcb_window_t window = WaitForWindow();
    ASSERT_NE(window, XCB_WINDOW_NONE) << "no window shown: " << staying.Stderr();
    EXPECT_TRUE(desktop_.probe->Viewable(window));
    const std::optional<X11Probe::Box> client = desktop_.probe->Geometry(window);
    ASSERT_TRUE(client);
    EXPECT_GE(client->width, 1);
    EXPECT_GE(client->height, 1);
    EXPECT_LE(client->width, kLargestX11Extent);
    EXPECT_LE(client->height, kLargestX11Extent);
    ASSERT_TRUE(WaitUntil([&] { return LineCount(record_) == callUps + 1; })) << "the call-up ran";
    ++callUps;
    desktop_.probe->AskToClose(window);
    ASSERT_EQ(staying.Wait(), 0) << staying.Stderr();
    const std::optional<std::string> written = WrittenFontSize();
    ASSERT_TRUE(written);
    if (c.shows) {
      EXPECT_EQ(*written, c.stored);
    } else {
      const long size = std::strtol(written->c_str(), nullptr, 10);
      const long stored = std::strtol(c.stored, nullptr, 10);
      EXPECT_LT(std::labs(size), std::labs(stored)) << *written;
      EXPECT_EQ(size < 0, stored < 0) << "the nearest size lies on the way to the default";
    }

    // With it on, "/a" runs its call-up and the program ends by itself.
    WriteSettings(c.stored, /*autoExit=*/true);
    ProgramRun ending = box_.Start({"/a"});
    ASSERT_EQ(ending.Wait(), 0) << ending.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return LineCount(record_) == callUps + 1; })) << "the call-up ran";
    ++callUps;
    EXPECT_EQ(WrittenFontSize(), written);
  }
}

INSTANTIATE_TEST_SUITE_P(BareAndUnderOpenbox, FontSizeWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "UnderOpenbox" : "OnABareXServer";
                         });

}  // namespace
}  // namespace ravelko
