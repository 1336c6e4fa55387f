// Debian's own Linux editors, started by a real call-up on a private X server with openbox: each
// opens the send-text as code page 932 and shows its Japanese text, which the test copies out of
// the editor (Ctrl+A, Ctrl+C) and reads from the clipboard. An editor text that gives its own
// encoding (UTF-8) keeps it, and the same check then fails to find the text: the check can tell.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/openbox_session.h"
#include "tests/app/program_runner.h"
#include "tests/support/run_command.h"
#include "tests/support/script_running.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"
#include "text/editor_text.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::GiveTimeToHappen;
using testing::ProgramRun;
using testing::ProgramSandbox;
using testing::RunCommand;
using testing::TestDesktop;
using testing::WaitUntil;

constexpr char kProgramBinary[] = RAVELKO_PROGRAM;
constexpr char kXdotool[] = "/usr/bin/xdotool";
constexpr char kText[] = "日本語の送信テキスト、ｶﾅ";
// The same text in code page 932, as Bolvane writes it.
const std::string kTextCp932 =
    "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x91\x97\x90\x4d\x83\x65\x83\x4c\x83\x58\x83\x67\x81\x41\xb6\xc5";

struct EditorCase {
  const char* program;  // in /usr/bin
  const char* extra;    // words after it in the editor text
  bool readsJapanese;
};

class LinuxEditorDesktop : public ::testing::Test {
 protected:
  LinuxEditorDesktop() : box_(kProgramBinary) {}

  ~LinuxEditorDesktop() override {
    for (pid_t pid : editors_) ::kill(pid, SIGTERM);
    // An editor whose window never named it (a dialog in its place) is found by the files of
    // this test on its command line.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      // Read as the process may end meanwhile: a failed read is no arguments, never a throw.
      if (testing::ProcessArguments(entry.path() / "cmdline").find(box_.dir().str()) != std::string::npos)
        ::kill(static_cast<pid_t>(std::stol(name)), SIGTERM);
    }
  }

  std::vector<std::string> Xdotool(std::vector<std::string> words) const {
    words.insert(words.begin(), kXdotool);
    words.insert(words.begin(), "DISPLAY=" + desktop_.server->display());
    words.insert(words.begin(), "env");
    const testing::CommandResult result = RunCommand(words);
    std::vector<std::string> lines;
    for (std::size_t start = 0, nl; (nl = result.output.find('\n', start)) != std::string::npos;
         start = nl + 1)
      lines.push_back(result.output.substr(start, nl - start));
    return lines;
  }

  // Runs "ravelko /a" on the desktop with this editor text, the list naming each of `names` in
  // C:\SEND (each holding the Japanese text).
  void CallUp(const std::string& editorText, const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
      box_.WriteOnC("SEND/" + name, kTextCp932 + "\r\n");
      list += "\x01 C:\\SEND\\" + name + "\0"s;
    }
    box_.WriteOnC("LOG/todolst2.dat", list);
    std::ofstream(box_.settingsFile(), std::ios::binary)
        << "[Ravelko]\r\nBolvane=c:\\log\r\nEditor=" << editorText << "\r\nAutoExit=1\r\n";
    box_.env()["DISPLAY"] = desktop_.server->display();
    box_.env()["GSETTINGS_BACKEND"] = "memory";  // no dconf of the machine's user
    box_.env()["NO_AT_BRIDGE"] = "1";
    ProgramRun run = box_.Start({"/a"});
    ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  }

  // Kills the editors of these windows when the test ends.
  void Owns(const std::vector<std::string>& windows) {
    for (const std::string& window : windows)
      for (const std::string& pid : Xdotool({"getwindowpid", window}))
        if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos)
          editors_.push_back(static_cast<pid_t>(std::stol(pid)));
  }

  ProgramSandbox box_;
  TestDesktop desktop_;
  std::vector<pid_t> editors_;
};

class LinuxEditorTest : public LinuxEditorDesktop, public ::testing::WithParamInterface<EditorCase> {};

// %F gives mousepad both files in one start: one window with two tabs; without it, one window a
// file.
TEST_F(LinuxEditorDesktop, MousepadWithFieldCodeFOpensTheFilesOfACallUpInOneWindow) {
  if (::access("/usr/bin/mousepad", X_OK) != 0) GTEST_SKIP() << "/usr/bin/mousepad is not installed";
  if (::access(kXdotool, X_OK) != 0) GTEST_SKIP() << kXdotool << " is not installed";
  if (!testing::OpenboxAvailable()) GTEST_SKIP() << testing::kOpenbox << " is not installed";
  ASSERT_EQ(desktop_.Start(box_.dir(), true), "");
  struct Case {
    const char* editor;
    const char* prefix;  // of the files' names
    std::size_t windows;
  };
  for (const Case& c : {Case{"/usr/bin/mousepad %F", "ONE", 1}, Case{"/usr/bin/mousepad", "TWO", 2}}) {
    const std::string a = c.prefix + "_A.STX"s, b = c.prefix + "_B.STX"s;
    CallUp(c.editor, {a, b});
    // Each window is named after the file of its current tab; the other tab's name is not shown.
    std::vector<std::string> windows;
    WaitUntil([&] {
      windows = Xdotool({"search", "--onlyvisible", "--name", std::string(c.prefix) + "_"});
      return windows.size() >= c.windows;
    });
    GiveTimeToHappen("a window too many", std::chrono::seconds(1), [&] {
      return Xdotool({"search", "--onlyvisible", "--name", std::string(c.prefix) + "_"}).size() > c.windows;
    });
    windows = Xdotool({"search", "--onlyvisible", "--name", std::string(c.prefix) + "_"});
    Owns(windows);
    EXPECT_EQ(windows.size(), c.windows) << c.editor;
  }
}

TEST_P(LinuxEditorTest, OpensTheSendTextWithItsJapaneseText) {
  const EditorCase& c = GetParam();
  const std::string program = "/usr/bin/"s + c.program;
  if (::access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not installed";
  if (::access(kXdotool, X_OK) != 0) GTEST_SKIP() << kXdotool << " is not installed";
  if (!testing::OpenboxAvailable()) GTEST_SKIP() << testing::kOpenbox << " is not installed";
  ASSERT_EQ(desktop_.Start(box_.dir(), true), "");

  CallUp(program + c.extra, {"NEWS.STX"});

  // The editor's window names the file and its process (a toolkit may show windows of its own
  // by that name first, or set the process a moment later).
  std::string window;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& found : Xdotool({"search", "--onlyvisible", "--name", "NEWS.STX"})) {
      Owns({found});
      if (!editors_.empty()) {
        window = found;
        return true;
      }
    }
    return false;
  })) << c.program
      << " showed no window of its own for the file";
  // Whatever the editor shows beside it (an encoding dialog) is looked at by the copy below: the
  // text must be in the document, whole.
  std::optional<std::string> copied;
  WaitUntil(
      [&] {
        Xdotool({"windowactivate", "--sync", window});
        Xdotool({"key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
        copied = desktop_.probe->ClipboardText();
        return copied && copied->find(kText) != std::string::npos;
      },
      std::chrono::seconds(15));
  if (c.readsJapanese) {
    ASSERT_TRUE(copied.has_value()) << c.program << ": nothing could be copied";
    EXPECT_NE(copied->find(kText), std::string::npos) << c.program << " shows: " << *copied;
    EXPECT_EQ(
        Xdotool({"search", "--onlyvisible", "--pid", std::to_string(editors_.front()), "--name", "."}).size(),
        1u)
        << c.program << " shows another window (a complaint about the encoding)";
  } else {
    EXPECT_TRUE(!copied || copied->find(kText) == std::string::npos) << c.program << c.extra;
  }
}

INSTANTIATE_TEST_SUITE_P(Debian, LinuxEditorTest,
                         ::testing::Values(EditorCase{"mousepad", "", true}, EditorCase{"gedit", "", true},
                                           EditorCase{"pluma", "", true},
                                           EditorCase{"mousepad", " --encoding=UTF-8", false},
                                           EditorCase{"gedit", " --encoding=UTF-8", false}),
                         [](const ::testing::TestParamInfo<EditorCase>& row) {
                           return std::string(row.param.program) +
                                  (row.param.readsJapanese ? "" : "_OwnEncoding");
                         });

// vim and emacs without a window: the words the start adds make each read the file as code page
// 932, asked of the editor itself in its batch mode.
TEST(TerminalEditorTest, TheEncodingWordsMakeVimAndEmacsReadCodePage932) {
  testing::TempDir dir;
  const fs::path file = dir.Write("NEWS.STX", kTextCp932 + "\n");
  const fs::path out = dir.path() / "read.txt";
  struct Case {
    const char* program;
    std::vector<std::string> after;  // the editor's words that write what it read into `out`
  };
  const Case cases[] = {
      {"/usr/bin/vim",
       {"-N", "-u", "NONE", "-es", "-c",
        "call writefile([&fileencoding, getline(1)], '" + out.string() + "')", "-c", "qa!"}},
      {"/usr/bin/emacs",
       {"-Q", "--batch", "--eval",
        "(progn (find-file \"" + file.string() +
            "\") (let ((coding-system-for-write 'utf-8)) (write-region "
            "(format \"%s\\n%s\\n\" buffer-file-coding-system (buffer-substring 1 (line-end-position))) nil "
            "\"" +
            out.string() + "\")))"}},
  };
  for (const Case& c : cases) {
    if (::access(c.program, X_OK) != 0) {
      std::cout << "skipped: " << c.program << " is not installed\n";
      continue;
    }
    fs::remove(out);
    std::vector<std::string> argv{"env", "LANG=C.UTF-8", "HOME=" + dir.str(), c.program};
    for (const std::string& word : EncodingArguments(fs::path(c.program).filename().string(), {}))
      argv.push_back(word);
    argv.insert(argv.end(), c.after.begin(), c.after.end());
    if (std::string(c.program).ends_with("vim")) argv.push_back(file.string());
    const testing::CommandResult result = RunCommand(argv);
    const std::string read = testing::ReadText(out);
    EXPECT_NE(read.find("cp932"), std::string::npos) << c.program << ": " << read << result.output;
    EXPECT_NE(read.find(kText), std::string::npos) << c.program << ": " << read << result.output;
  }
}

}  // namespace
}  // namespace ravelko
