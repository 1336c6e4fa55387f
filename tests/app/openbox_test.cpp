// The program under a real window manager: Debian's openbox on a private Xvfb display, with the
// system's own openbox configuration. What openbox makes of the window is read back from the X
// server: the actions it allows, the hints the window gave it, and the pixels of its caption.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/child_process.h"
#include "tests/app/openbox_session.h"
#include "tests/app/program_runner.h"
#include "tests/app/x11_probe.h"
#include "tests/app/xvfb_server.h"
#include "tests/support/run_command.h"
#include "tests/support/wait_until.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ravelko::testing::ChildProcess;
using ravelko::testing::GiveTimeToHappen;
using ravelko::testing::kApplicationTitle;
using ravelko::testing::kOpenbox;
using ravelko::testing::kWindowCaption;
using ravelko::testing::ProgramRun;
using ravelko::testing::ProgramSandbox;
using ravelko::testing::WaitUntil;
using ravelko::testing::X11Probe;
using ravelko::testing::XvfbServer;

// _MOTIF_WM_HINTS words and bits.
constexpr std::size_t kMotifFlags = 0, kMotifFunctions = 1, kMotifDecorations = 2;
constexpr std::uint32_t kHasFunctions = 1, kHasDecorations = 2;
constexpr std::uint32_t kFunctionAll = 1, kFunctionResize = 2, kFunctionMove = 4, kFunctionMinimize = 8,
                        kFunctionMaximize = 16, kFunctionClose = 32;
constexpr std::uint32_t kDecorAll = 1, kDecorResizeHandle = 4, kDecorTitle = 8, kDecorMinimize = 32,
                        kDecorMaximize = 64;

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class OpenboxTest : public ::testing::Test {
 protected:
  OpenboxTest() : box_(RAVELKO_PROGRAM) {
    box_.env()["LSAN_OPTIONS"] = "suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
  }

  void SetUp() override {
    if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
    if (::access(kOpenbox, X_OK) != 0) GTEST_SKIP() << kOpenbox << " is not installed";
    const std::string problem = desktop_.Start(box_.dir(), true);
    ASSERT_EQ(problem, "");
    box_.env()["DISPLAY"] = desktop_.server->display();
  }

  // The client window with this title once openbox manages it (it has set its allowed actions).
  xcb_window_t WaitForManaged(const std::string& title) {
    xcb_window_t window = XCB_WINDOW_NONE;
    WaitUntil([&] {
      window = desktop_.probe->FindClient(title);
      return window != XCB_WINDOW_NONE &&
             desktop_.probe->Property(window, "_NET_WM_ALLOWED_ACTIONS").has_value();
    });
    return window;
  }

  bool WaitUntilActive(xcb_window_t window) {
    return WaitUntil([&] {
      const std::vector<std::uint32_t> active =
          desktop_.probe->Words(desktop_.probe->root(), "_NET_ACTIVE_WINDOW");
      return !active.empty() && active[0] == window &&
             desktop_.probe->Viewable(desktop_.probe->TopLevel(window));
    });
  }

  // How many client windows carry this title.
  std::size_t CountClients(const std::string& title, xcb_window_t below = XCB_WINDOW_NONE) const {
    std::size_t count = 0;
    for (xcb_window_t child :
         desktop_.probe->Children(below == XCB_WINDOW_NONE ? desktop_.probe->root() : below))
      count +=
          (desktop_.probe->Property(child, "_NET_WM_NAME") == title ? 1 : 0) + CountClients(title, child);
    return count;
  }

  // Asks the window manager to add one or two states to a window (EWMH _NET_WM_STATE).
  void SendState(xcb_window_t window, const char* first, const char* second) const {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = desktop_.probe->Atom("_NET_WM_STATE");
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = desktop_.probe->Atom(first);
    message.data.data32[2] = second ? desktop_.probe->Atom(second) : 0;
    message.data.data32[3] = 1;  // from a normal application
    xcb_send_event(desktop_.probe->connection(), 0, desktop_.probe->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(desktop_.probe->connection());
  }

  // Openbox draws the caption in a label window inside the frame's title bar: the frame child
  // with the most parts, and in it the widest part shown that is not a thin edge of the frame.
  xcb_window_t CaptionLabel(xcb_window_t client) const {
    const xcb_window_t frame = desktop_.probe->TopLevel(client);
    xcb_window_t titleBar = XCB_WINDOW_NONE;
    std::size_t parts = 0;
    for (xcb_window_t child : desktop_.probe->Children(frame)) {
      const std::size_t count = desktop_.probe->Children(child).size();
      if (child != client && desktop_.probe->Viewable(child) && count > parts)
        titleBar = child, parts = count;
    }
    const auto bar = desktop_.probe->Geometry(titleBar);
    xcb_window_t label = XCB_WINDOW_NONE;
    int widest = 0;
    for (xcb_window_t part : desktop_.probe->Children(titleBar)) {
      const auto box = desktop_.probe->Geometry(part);
      if (box && bar && desktop_.probe->Viewable(part) && 2 * box->height > bar->height &&
          box->width > widest)
        label = part, widest = box->width;
    }
    return label;
  }

  // The columns of a caption label that hold the caption's text: from the first to the last column
  // that differs anywhere from the label's background (one colour a row).
  static int InkWidth(const X11Probe::Image& label, const std::vector<std::uint32_t>& background) {
    int first = -1, last = -1;
    for (int x = 0; x < label.width; ++x)
      for (int y = 0; y < label.height && y < static_cast<int>(background.size()); ++y)
        if (label.at(x, y) != background[static_cast<std::size_t>(y)]) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return first < 0 ? 0 : last - first + 1;
  }

  ProgramSandbox box_;
  testing::TestDesktop desktop_;
};

// The icon follows the window's first showing: it is there soon after, in the sizes the SVG is
// drawn at (each a width, a height and that many ARGB words).
TEST_F(OpenboxTest, TheWindowGetsItsIconSoonAfterItIsShown) {
  ProgramRun run = box_.Start({});
  const xcb_window_t window = WaitForManaged(kWindowCaption);
  ASSERT_NE(window, XCB_WINDOW_NONE) << "the window was not managed; " << run.Stderr();
  std::vector<std::uint32_t> icon;
  WaitUntil([&] { return !(icon = desktop_.probe->Words(window, "_NET_WM_ICON")).empty(); },
            std::chrono::seconds(10));
  ASSERT_GE(icon.size(), 3u) << "no icon";
  std::size_t sizes = 0;
  for (std::size_t at = 0; at + 2 <= icon.size(); ++sizes) {
    const std::size_t width = icon[at], height = icon[at + 1];
    EXPECT_EQ(width, height);
    EXPECT_GE(width, 16u);
    at += 2 + width * height;
    EXPECT_LE(at, icon.size());
  }
  EXPECT_GE(sizes, 1u);
}

TEST_F(OpenboxTest, TheFixedFrameCanNeitherBeResizedNorMaximised) {
  ProgramRun run = box_.Start({});
  const xcb_window_t window = WaitForManaged(kWindowCaption);
  ASSERT_NE(window, XCB_WINDOW_NONE) << "the window was not managed; " << run.Stderr();

  // What the window asks for: move and close; a border, a caption and a system menu, nothing else.
  const std::vector<std::uint32_t> motif = desktop_.probe->Words(window, "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 3u);
  EXPECT_EQ(motif[kMotifFlags] & (kHasFunctions | kHasDecorations), kHasFunctions | kHasDecorations);
  EXPECT_EQ(motif[kMotifFunctions], kFunctionMove | kFunctionClose);
  EXPECT_EQ(motif[kMotifFunctions] & (kFunctionAll | kFunctionResize | kFunctionMinimize | kFunctionMaximize),
            0u);
  EXPECT_NE(motif[kMotifDecorations] & kDecorTitle, 0u);
  EXPECT_EQ(motif[kMotifDecorations] & (kDecorAll | kDecorResizeHandle | kDecorMinimize | kDecorMaximize),
            0u);

  // What openbox allows. It keeps minimising for every normal and dialog window whatever the
  // Motif hints say (by its own rule), so only sizing and maximising can be shown gone here.
  const std::vector<std::string> actions = desktop_.probe->AtomNames(window, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_TRUE(Contains(actions, "_NET_WM_ACTION_MOVE"));
  EXPECT_TRUE(Contains(actions, "_NET_WM_ACTION_CLOSE"));
  for (const char* refused :
       {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
    EXPECT_FALSE(Contains(actions, refused)) << refused;

  // And what it does: a request for another size and one to maximise leave the size as it is.
  const auto before = desktop_.probe->Geometry(window);
  ASSERT_TRUE(before);
  const std::uint32_t size[] = {700, 300};
  xcb_configure_window(desktop_.probe->connection(), window,
                       XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  SendState(window, "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT");
  // Nothing is to change, so there is no event to wait for: openbox handles requests in order, so
  // once a later, harmless one (keep above) shows, the two before it have been handled.
  SendState(window, "_NET_WM_STATE_ABOVE", nullptr);
  ASSERT_TRUE(WaitUntil(
      [&] { return Contains(desktop_.probe->AtomNames(window, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }));
  const auto after = desktop_.probe->Geometry(window);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->width, before->width);
  EXPECT_EQ(after->height, before->height);
  const std::vector<std::string> state = desktop_.probe->AtomNames(window, "_NET_WM_STATE");
  EXPECT_FALSE(Contains(state, "_NET_WM_STATE_MAXIMIZED_HORZ"));
  EXPECT_FALSE(Contains(state, "_NET_WM_STATE_MAXIMIZED_VERT"));
}

TEST_F(OpenboxTest, TheErrorBoxShowsItsCaptionWhole) {
  // How openbox draws the application title when nothing cuts it: on a wide plain window.
  const xcb_window_t wide = desktop_.probe->MapPlainWindow(kApplicationTitle, 900, 120);
  ASSERT_EQ(WaitForManaged(kApplicationTitle), wide);
  ASSERT_TRUE(WaitUntilActive(wide));
  std::optional<X11Probe::Image> whole;
  std::vector<std::uint32_t> background;
  int wholeWidth = 0;
  ASSERT_TRUE(WaitUntil([&] {
    whole = desktop_.probe->Grab(CaptionLabel(wide));
    if (!whole) return false;
    background.clear();
    for (int y = 0; y < whole->height; ++y) background.push_back(whole->at(0, y));
    wholeWidth = InkWidth(*whole, background);
    return wholeWidth > 0;
  })) << "no caption drawn on the plain window";
  desktop_.probe->Destroy(wide);

  // No to-do list in the program's folder: "/a" shows the error box over the window.
  ProgramRun run = box_.Start({"/a"});
  const xcb_window_t errorBox = WaitForManaged(kApplicationTitle);
  ASSERT_NE(errorBox, XCB_WINDOW_NONE) << "no error box; " << run.Stderr();
  ASSERT_TRUE(WaitUntilActive(errorBox));
  int shownWidth = 0, labelWidth = 0;
  WaitUntil(
      [&] {
        const std::optional<X11Probe::Image> label = desktop_.probe->Grab(CaptionLabel(errorBox));
        if (!label || label->height != whole->height) return false;
        labelWidth = label->width;
        shownWidth = InkWidth(*label, background);
        return shownWidth == wholeWidth;
      },
      std::chrono::seconds(5));
  EXPECT_EQ(shownWidth, wholeWidth) << "caption label " << labelWidth << " pixels wide";
}

// An editor that cannot be started: after the call-up's starts one error box names it and why, for
// how many files; the window stays open (no automatic exit) and the user's close writes the
// settings. What the box says is read as its user can take it: Ctrl+C copies the box's caption and
// text to the clipboard.
class OpenboxFailedStartTest : public OpenboxTest {
 protected:
  // Starts "/a" over two existing files with the automatic exit on, the editor as stored.
  ProgramRun StartCallUp(const std::string& editor) {
    box_.WriteOnC("comm/send/a.stx", "a");
    box_.WriteOnC("comm/send/b.txt", "b");
    box_.WriteOnC("comm/log/todolst2.dat", "C:\\COMM\\SEND\\A.STX\0C:\\COMM\\SEND\\B.TXT\0"s);
    std::ofstream(box_.settingsFile(), std::ios::binary)
        << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=" << editor << "\r\nAutoExit=1\r\n";
    return box_.Start({"/a"});
  }

  // The text the error box copies, once it is shown and active.
  std::string ErrorBoxCopy(ProgramRun& run) {
    const xcb_window_t errorBox = WaitForManaged(kApplicationTitle);
    if (errorBox == XCB_WINDOW_NONE) return "no error box; " + run.Stderr();
    if (!WaitUntilActive(errorBox)) return "the error box never became active";
    std::string copied;
    WaitUntil([&] {
      Keys("ctrl+c");
      copied = desktop_.probe->ClipboardText().value_or("");
      return !copied.empty();
    });
    return copied;
  }

  void Keys(const std::string& keys) const {
    testing::RunCommand({"/usr/bin/env", "DISPLAY=" + desktop_.server->display(), kXdotool, "key", keys});
  }

  // One box, then the window still there and running; Enter dismisses the box, and a close of the
  // window writes the settings and ends the program.
  void ExpectOneBoxThenTheWindowStaysUntilClosed(ProgramRun& run, const std::string& line) {
    const std::string copied = ErrorBoxCopy(run);
    EXPECT_NE(copied.find(kApplicationTitle), std::string::npos) << copied;
    EXPECT_NE(copied.find(line), std::string::npos) << copied;
    EXPECT_EQ(testing::ReadText(box_.settingsFile()).find("FormLeft="), std::string::npos)
        << "no automatic exit wrote the settings";
    Keys("Return");
    ASSERT_TRUE(WaitUntil([&] { return desktop_.probe->FindClient(kApplicationTitle) == XCB_WINDOW_NONE; }))
        << "the box did not go";
    const xcb_window_t window = WaitForManaged(kWindowCaption);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "the window did not stay open";
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(ReadSetting("AutoExit"), "1");
    EXPECT_EQ(WaitUntil([&] { return desktop_.probe->FindClient(kApplicationTitle) != XCB_WINDOW_NONE; },
                        std::chrono::seconds(1)),
              false)
        << "a second box";
    desktop_.probe->AskToClose(window);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_NE(testing::ReadText(box_.settingsFile()).find("FormLeft="), std::string::npos)
        << "the user's close wrote the settings";
  }

  std::string ReadSetting(const char* key) const {
    const std::string text = testing::ReadText(box_.settingsFile());
    const std::size_t at = text.find(std::string(key) + "=");
    return at == std::string::npos
               ? ""
               : text.substr(at + std::strlen(key) + 1, text.find('\r', at) - at - std::strlen(key) - 1);
  }

  static constexpr char kXdotool[] = "/usr/bin/xdotool";
};

TEST_F(OpenboxFailedStartTest, AMissingEditorGivesOneBoxAndTheWindowStaysOpen) {
  if (::access(kXdotool, X_OK) != 0) GTEST_SKIP() << kXdotool << " is not installed";
  ProgramRun run = StartCallUp("c:\\bin\\nosuch.exe");
  ExpectOneBoxThenTheWindowStaysUntilClosed(
      run,
      "エディタを起動できません: C:\\BIN\\NOSUCH.EXE (プログラムが見つかりません、ファイル 2 件、Wine "
      "プレフィックス: " +
          box_.env()["WINEPREFIX"] + ")。");
}

TEST_F(OpenboxFailedStartTest, AWindowsEditorWithoutWineGivesOneBoxAndTheWindowStaysOpen) {
  if (::access(kXdotool, X_OK) != 0) GTEST_SKIP() << kXdotool << " is not installed";
  box_.WriteOnC("windows/notepad.exe", "MZ\x90");
  box_.env()["PATH"] = box_.dir().MakeDir("no-wine-here").string();
  box_.env().erase("WINELOADER");
  ProgramRun run = StartCallUp("notepad.exe");
  ExpectOneBoxThenTheWindowStaysUntilClosed(run,
                                            "エディタを起動できません: NOTEPAD.EXE (Windows "
                                            "のプログラムですが、動かす Wine がありません、ファイル 2 件)。");
}

TEST_F(OpenboxFailedStartTest, AWorkingEditorStillClosesTheWindowWithTheAutomaticExit) {
  const fs::path record = box_.WriteRecordingEditor();
  ProgramRun run = StartCallUp("c:\\bin\\record.sh");
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  EXPECT_EQ(desktop_.probe->FindClient(kApplicationTitle), XCB_WINDOW_NONE);
  EXPECT_TRUE(WaitUntil([&] {
    const std::string lines = testing::ReadText(record);
    return std::count(lines.begin(), lines.end(), '\n') == 2;
  })) << testing::ReadText(record);
  EXPECT_EQ(ReadSetting("AutoExit"), "1");
  EXPECT_NE(testing::ReadText(box_.settingsFile()).find("FormLeft="), std::string::npos);
}

// A second start while the window is open ends at once, without a call-up also with "/a", and
// leaves the running window as it is: another program's window stays the active one.
TEST_F(OpenboxTest, SecondStartEndsAtOnceAndLeavesTheActiveWindowAsItIs) {
  using namespace std::string_literals;
  std::ofstream(box_.settingsFile(), std::ios::binary)
      << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\record.sh\r\n";
  const fs::path record = box_.WriteRecordingEditor();
  box_.WriteOnC("comm/send/A.TXT", "a");
  box_.WriteOnC("comm/log/todolst2.dat", "C:\\COMM\\SEND\\A.TXT\0"s);
  ProgramRun first = box_.Start({});
  const xcb_window_t window = WaitForManaged(kWindowCaption);
  ASSERT_NE(window, XCB_WINDOW_NONE) << "the window was not managed; " << first.Stderr();
  ASSERT_TRUE(WaitUntilActive(window));
  const xcb_window_t other = desktop_.probe->MapPlainWindow("another program", 300, 200);
  ASSERT_EQ(WaitForManaged("another program"), other);
  ASSERT_TRUE(WaitUntilActive(other));

  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"/a"}}) {
    ProgramRun second = box_.Start(args);
    ASSERT_EQ(second.Wait(std::chrono::seconds(10)), 0) << second.Stderr();
    EXPECT_EQ(second.Stderr(), "");
  }
  // A call-up of a second copy would have started its editor before the copy ended: wait for any
  // such start to end. A window brought forward has no such sign: a moment in which it would show.
  ASSERT_TRUE(WaitUntil([&] { return !box_.RecordingEditorRuns(); }));
  GiveTimeToHappen("the running window brought forward", std::chrono::milliseconds(500), [&] {
    const std::vector<std::uint32_t> now =
        desktop_.probe->Words(desktop_.probe->root(), "_NET_ACTIVE_WINDOW");
    return !now.empty() && now[0] != other;
  });
  const std::vector<std::uint32_t> active =
      desktop_.probe->Words(desktop_.probe->root(), "_NET_ACTIVE_WINDOW");
  ASSERT_FALSE(active.empty());
  EXPECT_EQ(active[0], other);
  EXPECT_EQ(CountClients(kWindowCaption), 1u);
  EXPECT_FALSE(fs::exists(record)) << "a second copy ran a call-up";
  EXPECT_TRUE(first.Running());
}

}  // namespace
}  // namespace ravelko
