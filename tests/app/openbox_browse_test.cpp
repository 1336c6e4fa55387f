// The editor chosen with 参照(&F) survives a restart: the real program under Debian's openbox on a
// private Xvfb display, typed at with XTest (xdotool). The editor lies in a folder with a blank,
// so the browse rule puts it in quotes; the settings file must give those quotes back, so that the
// next start, with "/a", opens the list's file in that editor. And the boxes and dialogs shown over
// the window leave its controls drawn inside it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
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

constexpr char kXdotool[] = "/usr/bin/xdotool";
constexpr char kEditorDialogTitle[] = "ｴﾃﾞｨﾀ参照";

class OpenboxBrowseTest : public ::testing::Test {
 protected:
  OpenboxBrowseTest() : box_(RAVELKO_PROGRAM) {
    box_.env()["LSAN_OPTIONS"] = "suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
  }

  void SetUp() override {
    for (const char* part : {XvfbServer::kProgram, kOpenbox, kXdotool})
      if (::access(part, X_OK) != 0) GTEST_SKIP() << part << " is not installed";
    const std::string problem = desktop_.Start(box_.dir(), true);
    ASSERT_EQ(problem, "");
    box_.env()["DISPLAY"] = desktop_.server->display();
  }

  // The client window with this title once openbox manages it and it is the active window.
  xcb_window_t WaitForActive(const std::string& title) {
    xcb_window_t window = XCB_WINDOW_NONE;
    WaitUntil([&] {
      window = desktop_.probe->FindClient(title);
      if (window == XCB_WINDOW_NONE) return false;
      const std::vector<std::uint32_t> active =
          desktop_.probe->Words(desktop_.probe->root(), "_NET_ACTIVE_WINDOW");
      return !active.empty() && active[0] == window &&
             desktop_.probe->Viewable(desktop_.probe->TopLevel(window));
    });
    return window;
  }

  // Types at the display as a keyboard would (xdotool's arguments: "key alt+f", "type TEXT").
  int Keys(const std::vector<std::string>& arguments) const {
    std::string command = "DISPLAY=" + desktop_.server->display() + " " + kXdotool;
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    return std::system(command.c_str());
  }

  ProgramSandbox box_;
  testing::TestDesktop desktop_;
};

TEST_F(OpenboxBrowseTest, AnEditorChosenFromProgramFilesOpensTheFileOnTheNextStartToo) {
  const fs::path record = box_.dir().path() / "edit-record.txt";
  const fs::path editor = box_.WriteOnC("Program Files/Ed/edit.exe",
                                        "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
  fs::permissions(editor, fs::perms::owner_all);
  const fs::path file = box_.WriteOnC("comm/send/a.stx", "a");
  box_.WriteOnC("comm/log/todolst2.dat", std::string("C:\\COMM\\SEND\\A.STX\0", 19));
  std::ofstream(box_.settingsFile(), std::ios::binary)
      << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=notepad.exe\r\nAutoExit=1\r\n";

  // First start: choose the editor with 参照(&F), typing its DOS name into the dialog, and close.
  ProgramRun first = box_.Start({});
  const xcb_window_t window = WaitForActive(kWindowCaption);
  ASSERT_NE(window, XCB_WINDOW_NONE) << "the window did not become active";
  ASSERT_EQ(Keys({"key", "alt+f"}), 0);
  ASSERT_NE(WaitForActive(kEditorDialogTitle), XCB_WINDOW_NONE) << "the editor's dialog did not open";
  ASSERT_EQ(Keys({"type", "--delay", "20", "C:\\Program Files\\Ed\\edit.exe"}), 0);
  ASSERT_EQ(Keys({"key", "Return"}), 0);
  ASSERT_TRUE(WaitUntil([&] { return desktop_.probe->FindClient(kEditorDialogTitle) == XCB_WINDOW_NONE; }))
      << "the dialog did not take the name";
  ASSERT_NE(WaitForActive(kWindowCaption), XCB_WINDOW_NONE);
  desktop_.probe->AskToClose(window);
  ASSERT_EQ(first.Wait(), 0) << first.Stderr();
  EXPECT_EQ(ReadProfileString(box_.settingsFile().string(), "Ravelko", "Editor"),
            "\"c:\\program files\\ed\\edit.exe\"")
      << ReadText(box_.settingsFile());

  // Second start: the automatic call-up opens the list's file in that editor, and closes.
  ProgramRun second = box_.Start({"/a"});
  ASSERT_EQ(second.Wait(), 0) << second.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return !ReadText(record).empty(); })) << "the editor never ran";
  EXPECT_EQ(ReadText(record), file.string() + "\n");
  EXPECT_EQ(ReadProfileString(box_.settingsFile().string(), "Ravelko", "Editor"),
            "\"c:\\program files\\ed\\edit.exe\"")
      << "the second close keeps the quotes";
}

// The controls are drawn by Qt inside the window's own X window. Showing a box or a dialog over the
// window must not turn them into X windows of their own (ten more windows for the server to keep,
// each painted and stacked apart from the window).
TEST_F(OpenboxBrowseTest, TheControlsStayInsideTheWindowAfterTheErrorBox) {
  // No to-do list in the program's folder: "/a" shows the error box over the window.
  ProgramRun run = box_.Start({"/a"});
  const xcb_window_t errorBox = WaitForActive(kApplicationTitle);
  ASSERT_NE(errorBox, XCB_WINDOW_NONE) << "no error box; " << run.Stderr();
  // The box still states its fixed frame: Motif functions move (4) and close (32) only.
  const std::vector<std::uint32_t> motif = desktop_.probe->Words(errorBox, "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 2u);
  EXPECT_EQ(motif[1], 4u | 32u);
  const xcb_window_t window = desktop_.probe->FindClient(kWindowCaption);
  ASSERT_NE(window, XCB_WINDOW_NONE);
  EXPECT_EQ(desktop_.probe->Children(window).size(), 0u) << "while the error box is shown";
  ASSERT_EQ(Keys({"key", "Return"}), 0);
  ASSERT_NE(WaitForActive(kWindowCaption), XCB_WINDOW_NONE) << "the error box did not close";
  EXPECT_EQ(desktop_.probe->Children(window).size(), 0u) << "after the error box";
  desktop_.probe->AskToClose(window);
  EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

TEST_F(OpenboxBrowseTest, TheControlsStayInsideTheWindowAfterTheFileDialog) {
  ProgramRun run = box_.Start({});
  const xcb_window_t window = WaitForActive(kWindowCaption);
  ASSERT_NE(window, XCB_WINDOW_NONE) << "the window did not become active; " << run.Stderr();
  EXPECT_EQ(desktop_.probe->Children(window).size(), 0u) << "before the file dialog";
  ASSERT_EQ(Keys({"key", "alt+f"}), 0);
  ASSERT_NE(WaitForActive(kEditorDialogTitle), XCB_WINDOW_NONE) << "the editor's dialog did not open";
  EXPECT_EQ(desktop_.probe->Children(window).size(), 0u) << "while the file dialog is shown";
  ASSERT_EQ(Keys({"key", "Escape"}), 0);
  ASSERT_NE(WaitForActive(kWindowCaption), XCB_WINDOW_NONE) << "the file dialog did not close";
  EXPECT_EQ(desktop_.probe->Children(window).size(), 0u) << "after the file dialog";
  desktop_.probe->AskToClose(window);
  EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

}  // namespace
}  // namespace ravelko
