// The real ravelko program, started as a user would start it from a terminal or cron, without a
// display: "/a" runs one call-up and closes; a second copy ends at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/places/profile.h"
#include "platform/places/single_instance.h"
#include "tests/app/child_process.h"
#include "tests/app/program_runner.h"
#include "tests/app/xvfb_server.h"
#include "tests/support/mute_socket.h"
#include "tests/support/run_command.h"
#include "tests/support/wait_until.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ravelko::testing::ProgramRun;
using ravelko::testing::ProgramSandbox;
using ravelko::testing::ReadText;
using ravelko::testing::StartGate;
using ravelko::testing::XvfbServer;

constexpr char kProgramBinary[] = RAVELKO_PROGRAM;
constexpr char kListFile[] = "comm/log/todolst2.dat";
constexpr char kAnotherCopyLine[] = "ravelko: another copy is running; no call-up ran\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// The editors run on their own after the program has ended: wait until `count` starts are
// recorded and no start of the recording editor runs any more, so that a start too many shows too
// (the limit only guards against a hang).
std::vector<std::string> WaitForRecord(const ProgramSandbox& box, const fs::path& record, std::size_t count) {
  testing::WaitUntil([&] { return Lines(ReadText(record)).size() >= count && !box.RecordingEditorRuns(); },
                     std::chrono::seconds(30), std::chrono::milliseconds(10));
  return Lines(ReadText(record));
}

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : box_(kProgramBinary) {
    // Only matters in the sanitizer build: what the system's libraries leak is not ours to mend.
    box_.env()["LSAN_OPTIONS"] =
        "print_suppressions=0:suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
  }

  // Settings naming the list folder C:\COMM\LOG and the recording editor.
  void WriteSettings(const std::string& extraLines = "") {
    std::ofstream(box_.settingsFile(), std::ios::binary)
        << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\record.sh\r\n"
        << extraLines;
  }

  std::optional<std::string> Setting(const char* key) const {
    return ReadProfileString(box_.settingsFile().string(), "Ravelko", key);
  }

  // The line for a missing list in the program's folder (the log directory when none is stored):
  // its DOS name through drive Z:, the host root, shown in upper case as the window shows it, and
  // the Wine prefix whose drive map it went through.
  std::string MissingListLine() {
    std::string dos = "Z:" + box_.programDir().string();
    std::replace(dos.begin(), dos.end(), '/', '\\');
    std::transform(dos.begin(), dos.end(), dos.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return dos +
           "\\todolst2.dat: ファイルが見つかりません (Wine プレフィックス: " + box_.env()["WINEPREFIX"] +
           ")。\n";
  }

  // True once the running copy holds the single-instance lock. Read from /proc/locks, so that
  // looking never takes the lock away from a copy that is about to take it.
  bool WaitUntilLocked(ProgramRun& run) {
    const fs::path lockFile = box_.runtimeDir() / "ravelko" / kLockFileName;
    bool locked = false;
    testing::WaitUntil([&] { return !run.Running() || (locked = HoldsFlock(run.pid(), lockFile)); },
                       std::chrono::seconds(30), std::chrono::milliseconds(5));
    return locked;
  }

  static bool HoldsFlock(pid_t pid, const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    std::istringstream locks(ReadText("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
      // "1: FLOCK  ADVISORY  WRITE 1234 00:2d:5678 0 EOF"
      std::istringstream fields(line);
      std::string number, kind, mode, access, owner, device;
      fields >> number >> kind >> mode >> access >> owner >> device;
      if (kind == "FLOCK" && owner == std::to_string(pid) &&
          device.substr(device.rfind(':') + 1) == std::to_string(st.st_ino))
        return true;
    }
    return false;
  }

  ProgramSandbox box_;
};

TEST_F(ProgramTest, HeadlessAutoRunStartsTheEditorOnEachExistingFileAndWritesTheSettings) {
  fs::path record = box_.WriteRecordingEditor();
  fs::path a = box_.WriteOnC("comm/send/A.STX", "a");
  fs::path b = box_.WriteOnC("comm/send/b.txt", "b");
  box_.WriteOnC("comm/send/HELD.TXT", "h");
  box_.WriteOnC(kListFile,
                "\x01\x02hdr C:\\COMM\\SEND\\A.STX\0 C:\\COMM\\SEND\\A.STX\0"
                "C:\\COMM\\SEND\\MISSING.TXT\0 c:\\comm\\send\\B.TXT\0"
                "C:\\COMM\\SEND\\HELD.TXT\x03 tail"s);
  WriteSettings();

  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");

  // The editors run on their own, so they may record in either order.
  std::vector<std::string> started = WaitForRecord(box_, record, 2);
  ASSERT_EQ(started.size(), 2u);
  if (!fs::equivalent(started[0], a)) std::swap(started[0], started[1]);
  EXPECT_TRUE(fs::equivalent(started[0], a)) << started[0];
  EXPECT_TRUE(fs::equivalent(started[1], b)) << started[1];

  // Every key (no Wine prefix here), the two texts in lower case.
  for (const char* key : {"FormLeft", "FormTop"}) {
    auto value = Setting(key);
    ASSERT_TRUE(value) << key;
    EXPECT_FALSE(value->empty());
    EXPECT_EQ(value->find_first_not_of("-0123456789"), std::string::npos) << key << "=" << *value;
  }
  EXPECT_EQ(Setting("Bolvane"), "c:\\comm\\log");
  EXPECT_EQ(Setting("Editor"), "c:\\bin\\record.sh");
  EXPECT_EQ(Setting("IcedFile"), "0");
  EXPECT_EQ(Setting("AutoExit"), "1");
  EXPECT_EQ(Setting("FontSize"), "11");
}

// On the host, letter case is part of a name: an editor and a log folder named by their host
// paths are found as they are spelt, and the close keeps them so.
TEST_F(ProgramTest, HeadlessAutoRunFindsAnEditorAndAListNamedByHostPathsAsSpelt) {
  const fs::path record = box_.dir().path() / "host-record.txt";
  const fs::path editor = box_.dir().path() / "Host Bin" / "MyEd";
  fs::create_directories(editor.parent_path());
  // Records its last argument, the file (the first is its own option).
  std::ofstream(editor) << "#!/bin/sh\nfor a; do last=$a; done\nprintf '%s\\n' \"$last\" >> '"
                        << record.string() << "'\n";
  fs::permissions(editor, fs::perms::owner_all);
  const fs::path logs = box_.dir().MakeDir("Bolvane Log");
  std::ofstream(logs / "todolst2.dat", std::ios::binary) << "C:\\COMM\\SEND\\A.STX"s + '\0';
  const fs::path a = box_.WriteOnC("comm/send/A.STX", "a");
  const std::string editorText = "\"" + editor.string() + "\" --New";
  std::ofstream(box_.settingsFile(), std::ios::binary)
      << "[Ravelko]\r\nBolvane=" << logs.string() << "\r\nEditor=" << editorText << "\r\n";

  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  ASSERT_EQ(WaitForRecord(box_, record, 1).size(), 1u);
  EXPECT_TRUE(fs::equivalent(WaitForRecord(box_, record, 1)[0], a));
  EXPECT_EQ(Setting("Bolvane"), logs.string());
  EXPECT_EQ(Setting("Editor"), editorText);
}

// Field codes of a desktop entry in the editor text: %F gives every file to one start, %f one file
// a start at its place, %% a percent sign; the recording editor writes one line per start.
TEST_F(ProgramTest, FieldCodesInTheEditorTextPlaceTheFilesOfOneCallUp) {
  const fs::path record = box_.dir().path() / "args.txt";
  // One write a start, so that starts running at once do not mix their lines.
  const fs::path editor = box_.WriteOnC(
      "bin/args.sh", "#!/bin/sh\nline=\nfor a; do line=\"$line$a|\"; done\nprintf '%s\\n' \"$line\" >> '" +
                         record.string() + "'\n");
  fs::permissions(editor, fs::perms::owner_all);
  const fs::path a = box_.WriteOnC("comm/send/A.TXT", "a");
  const fs::path b = box_.WriteOnC("comm/send/B.STX", "b");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.TXT\0C:\\COMM\\SEND\\B.STX\0"s);
  struct Case {
    const char* words;
    std::vector<std::string> lines;
  };
  const std::string pa = a.string(), pb = b.string();
  const Case cases[] = {
      {" %F --x", {pa + "|" + pb + "|--x|"}},
      {" -l %f 100%%", {"-l|" + pa + "|100%|", "-l|" + pb + "|100%|"}},
      {" 100%", {"100%|" + pa + "|", "100%|" + pb + "|"}},  // no field code: as before
  };
  for (const Case& c : cases) {
    fs::remove(record);
    std::ofstream(box_.settingsFile(), std::ios::binary)
        << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=" << editor.string() << c.words << "\r\n";
    ProgramRun run = box_.Start({"/a"});
    ASSERT_EQ(run.Wait(), 0) << run.Stderr();
    std::vector<std::string> lines;
    testing::WaitUntil(
        [&] {
          return (lines = Lines(ReadText(record))).size() >= c.lines.size() &&
                 !testing::ScriptRunning(editor);
        },
        std::chrono::seconds(30), std::chrono::milliseconds(10));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, c.lines) << c.words;
  }
}

TEST_F(ProgramTest, HeadlessAutoRunClosesEvenWithTheAutomaticExitOff) {
  fs::path record = box_.WriteRecordingEditor();
  fs::path held = box_.WriteOnC("comm/send/HELD.TXT", "h");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\HELD.TXT\x01"s);
  WriteSettings("IcedFile=1\r\nAutoExit=0\r\nFontSize=14\r\n");

  ProgramRun run = box_.Start({"/A"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  std::vector<std::string> started = WaitForRecord(box_, record, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(fs::equivalent(started[0], held));
  EXPECT_EQ(Setting("IcedFile"), "1");
  EXPECT_EQ(Setting("AutoExit"), "0");
  EXPECT_EQ(Setting("FontSize"), "14");
}

// No screen: the position read is written back as it was, so a cron run leaves the place the next
// desktop start opens at alone (centring on some stand-in screen would move it).
TEST_F(ProgramTest, HeadlessAutoRunWritesTheStoredPositionBackUnchanged) {
  box_.WriteOnC(kListFile, "no entries");
  for (const auto& [left, top] : {std::pair{"1500", "900"}, std::pair{"-10", "65636"}}) {
    SCOPED_TRACE(left);
    WriteSettings("FormLeft="s + left + "\r\nFormTop=" + top + "\r\n");
    ProgramRun run = box_.Start({"/a"});
    ASSERT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(Setting("FormLeft"), std::string(left));
    EXPECT_EQ(Setting("FormTop"), std::string(top));
  }
}

// Under cron there is often no XDG_RUNTIME_DIR: a run that goes well still says nothing at all.
TEST_F(ProgramTest, HeadlessAutoRunWithoutARuntimeFolderSucceedsSilently) {
  fs::path record = box_.WriteRecordingEditor();
  fs::path a = box_.WriteOnC("comm/send/A.STX", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.STX\0"s);
  WriteSettings();
  box_.env().erase("XDG_RUNTIME_DIR");

  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  EXPECT_EQ(run.Stdout(), "");
  std::vector<std::string> started = WaitForRecord(box_, record, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(fs::equivalent(started[0], a));
  EXPECT_EQ(Setting("AutoExit"), "1");
}

// A platform without a screen named outright is no display either: the same run, no Qt started (Qt
// would warn about the missing XDG_RUNTIME_DIR), the position kept.
TEST_F(ProgramTest, HeadlessAutoRunOnANamedOffscreenPlatformStartsNoQt) {
  box_.WriteOnC(kListFile, "no entries");
  WriteSettings("FormLeft=1500\r\nFormTop=900\r\n");
  box_.env().erase("XDG_RUNTIME_DIR");
  box_.env()["QT_QPA_PLATFORM"] = "offscreen";
  box_.env()["DISPLAY"] = ":99";  // named, but the platform wins

  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  EXPECT_EQ(Setting("FormLeft"), "1500");
  EXPECT_EQ(Setting("FormTop"), "900");
}

// The prefix's own notepad is a Windows program; with no Wine to run it every start fails: one line
// each on standard error, the settings written all the same, exit status 3.
TEST_F(ProgramTest, HeadlessAutoRunWithAWindowsEditorAndNoWineReportsEachFailedStart) {
  box_.WriteOnC("windows/notepad.exe", "MZ\x90");
  box_.WriteOnC("comm/send/A.STX", "a");
  box_.WriteOnC("comm/send/B.TXT", "b");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.STX\0C:\\COMM\\SEND\\MISSING.TXT\0C:\\COMM\\SEND\\B.TXT\0"s);
  std::ofstream(box_.settingsFile(), std::ios::binary) << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\n";
  box_.env()["PATH"] = (box_.dir().path() / "no-wine-here").string();

  ProgramRun run = box_.Start({"/a"});
  EXPECT_EQ(run.Wait(), 3);
  const std::string because = ": a Windows program, and no Wine to run it (install wine, or set WINELOADER)";
  EXPECT_EQ(Lines(run.Stderr()),
            (std::vector<std::string>{
                "ravelko: could not start \"NOTEPAD.EXE\" for C:\\COMM\\SEND\\A.STX" + because,
                "ravelko: could not start \"NOTEPAD.EXE\" for C:\\COMM\\SEND\\B.TXT" + because}));
  EXPECT_EQ(Setting("Editor"), "notepad.exe");
  EXPECT_EQ(Setting("AutoExit"), "1");
}

// Wine fails at once without a display and waits for ever on one that never answers: from cron
// without a display (or with one that does not answer) each start of a Windows editor is a failed
// one with its own reason, status 3, and Wine is never started.
TEST_F(ProgramTest, AWindowsEditorWithoutADisplayIsAFailedStartAndWineIsNotStarted) {
  box_.WriteOnC("windows/notepad.exe", "MZ\x90");
  box_.WriteOnC("comm/send/A.STX", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.STX\0"s);
  const fs::path wineRecord = box_.dir().path() / "wine-record.txt";
  const fs::path wine = box_.dir().Write(
      "wine-bin/wine", "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + wineRecord.string() + "'\n");
  fs::permissions(wine, fs::perms::owner_all);
  box_.env()["WINELOADER"] = wine.string();
  const ravelko::testing::MuteSocket mute = ravelko::testing::MuteSocket::X11Display();
  ASSERT_FALSE(mute.display().empty());
  const std::string failed =
      "ravelko: could not start \"NOTEPAD.EXE\" for C:\\COMM\\SEND\\A.STX: no display for a Windows program";
  struct Case {
    std::optional<std::string> display;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {std::nullopt, {failed}},
      {mute.display(),
       {"ravelko: cannot open a display (the X11 display \"" + mute.display() +
            "\" does not answer within 2 s); running the call-up without a window",
        failed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display.value_or("no DISPLAY"));
    std::ofstream(box_.settingsFile(), std::ios::binary) << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\n";
    if (c.display) box_.env()["DISPLAY"] = *c.display;
    const auto began = std::chrono::steady_clock::now();
    ProgramRun run = box_.Start({"/a"});
    ASSERT_EQ(run.Wait(std::chrono::seconds(10)), 3) << run.Stderr();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10))
        << "the silent display is waited for once";
    EXPECT_EQ(Lines(run.Stderr()), c.lines);
    EXPECT_EQ(run.Stdout(), "");
    EXPECT_EQ(Setting("AutoExit"), "1") << "the settings written as after any failed start";
    box_.env().erase("DISPLAY");
  }
  // Every start was made before the program ended: once no run of the stand-in is left, its record
  // is whole.
  EXPECT_TRUE(testing::WaitUntil([&] { return !testing::ScriptRunning(wine); }));
  EXPECT_FALSE(fs::exists(wineRecord)) << "Wine was started: " << ReadText(wineRecord);
}

// A Windows editor under an English desktop, run by a stand-in for Wine that records the locale it
// gets. LOCPATH names an empty folder, so the system's own locales do not load in the program
// whichever ones the machine has generated.
class WindowsEditorLocale : public ProgramTest {
 protected:
  void SetUp() override {
    box_.WriteOnC("windows/notepad.exe", "MZ\x90");
    box_.WriteOnC("comm/send/A.STX", "a");
    box_.WriteOnC("comm/send/B.TXT", "b");
    box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.STX\0C:\\COMM\\SEND\\B.TXT\0"s);
    std::ofstream(box_.settingsFile(), std::ios::binary) << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\n";
    const fs::path wine = box_.dir().Write(
        "wine-bin/wine",
        "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$LC_ALL\" \"$LOCPATH\" \"$2\" >> '" + record_.string() + "'\n");
    fs::permissions(wine, fs::perms::owner_all);
    box_.env()["LANG"] = "en_US.UTF-8";
    box_.env()["LOCPATH"] = box_.dir().MakeDir("no-locales").string();
    // Wine needs a display: a private X server, while the run itself stays without a window.
    if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
    box_.env()["DISPLAY"] = server_.display();
    box_.env()["QT_QPA_PLATFORM"] = "offscreen";
  }
  fs::path home() const { return box_.dir().path() / "home"; }
  const fs::path record_ = box_.dir().path() / "wine-record.txt";
  const XvfbServer server_;
};

TEST_F(WindowsEditorLocale, NoneOnTheSystemIsBuiltOnceIntoTheCacheAndHandedOverByLocpath) {
  if (!fs::exists("/usr/share/i18n/locales/ja_JP") || !fs::exists("/usr/bin/localedef"))
    GTEST_SKIP() << "localedef or the locale sources (package locales) are missing";
  box_.env()["PATH"] = (box_.dir().path() / "wine-bin").string() + ":/usr/bin:/bin";
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  // The two starts run on their own, so they may record in either order.
  std::vector<std::string> started = WaitForRecord(box_, record_, 2);
  ASSERT_EQ(started.size(), 2u);
  std::sort(started.begin(), started.end());
  const fs::path cache = home() / ".cache" / "ravelko" / "locale";
  std::vector<fs::path> built;
  for (const auto& entry : fs::directory_iterator(cache)) built.push_back(entry.path());
  ASSERT_EQ(built.size(), 1u) << "one build, and no work folder left";
  EXPECT_TRUE(fs::is_regular_file(built[0] / "ja_JP.UTF-8" / "LC_CTYPE"));
  EXPECT_EQ(started,
            (std::vector<std::string>{"ja_JP.UTF-8|" + built[0].string() + "|C:\\COMM\\SEND\\A.STX",
                                      "ja_JP.UTF-8|" + built[0].string() + "|C:\\COMM\\SEND\\B.TXT"}));
}

TEST_F(WindowsEditorLocale, NoneToBeHadKeepsTheUserLocaleAndSaysHowToGenerateItOnce) {
  box_.env()["PATH"] = (box_.dir().path() / "wine-bin").string();  // no localedef
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  const std::vector<std::string> said = Lines(run.Stderr());
  ASSERT_EQ(said.size(), 1u) << run.Stderr();
  EXPECT_TRUE(said[0].starts_with("ravelko: Windows editors start without Japanese")) << said[0];
  EXPECT_NE(said[0].find("locale-gen"), std::string::npos) << said[0];
  std::vector<std::string> started = WaitForRecord(box_, record_, 2);
  std::sort(started.begin(), started.end());  // in either order, as above
  EXPECT_EQ(started, (std::vector<std::string>{"|" + box_.env()["LOCPATH"] + "|C:\\COMM\\SEND\\A.STX",
                                               "|" + box_.env()["LOCPATH"] + "|C:\\COMM\\SEND\\B.TXT"}));
}

// A listed name that would retitle the terminal (ESC ] 0 ; ... BEL) reaches standard error as
// pictures: no control byte but the line ends.
TEST_F(ProgramTest, AFailedStartLineShowsTheControlBytesOfANameAsPictures) {
  box_.WriteOnC("comm/send/\x1b]0;x\a.txt", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\\x1B]0;X\a.TXT\0"s);
  std::ofstream(box_.settingsFile(), std::ios::binary)
      << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\missing\x1b[2J\r\n";

  ProgramRun run = box_.Start({"/a"});
  EXPECT_EQ(run.Wait(), 3);
  const std::string err = run.Stderr();
  EXPECT_EQ(err,
            "ravelko: could not start \"C:\\BIN\\MISSING␛[2J\" for C:\\COMM\\SEND\\␛]0;X␇.TXT: program not "
            "found (Wine prefix: " +
                box_.env()["WINEPREFIX"] + ")\n");
  EXPECT_EQ(
      std::count_if(err.begin(), err.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }), 1);
}

TEST_F(ProgramTest, MissingListFailsWithTheListsNameAndErrorTextAndWritesNoSettings) {
  // No settings file: the log directory is the program's own folder, which holds no list.
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.Stderr(), MissingListLine());
  EXPECT_FALSE(fs::exists(box_.settingsFile()));
}

TEST_F(ProgramTest, SettingsThatCannotBeWrittenFailTheRunAndAreReportedOnce) {
  // A folder where the settings file should be: read as all defaults, refused on the first write.
  // The default log directory is the program's folder; its list names nothing, so the call-up
  // succeeds and the automatic exit's close is what fails.
  fs::create_directory(box_.settingsFile());
  std::ofstream(box_.programDir() / "todolst2.dat", std::ios::binary) << "no entries";

  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 1);
  const std::string err = run.Stderr();
  const std::string tail = "ravelko.ini に書き込めません。\n";
  ASSERT_GE(err.size(), tail.size()) << err;
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
  EXPECT_EQ(err.find("。"), err.size() - std::string("。\n").size()) << "shown more than once: " << err;
}

// One replacement of the settings file per close: runs killed at random moments, before, during
// or after their close, leave the old settings or the new ones, never a mix, and no temporary
// file that the next close does not remove.
TEST_F(ProgramTest, KillsDuringAHeadlessCloseLeaveTheOldOrTheNewSettingsAndNoLitter) {
  box_.WriteOnC(kListFile, "no entries");
  // Every key the file holds is written differently from how it is read.
  const std::string old =
      "[Ravelko]\r\nFormLeft=0x10\r\nFormTop=$20\r\nBolvane=C:\\COMM\\LOG\r\nEditor=NOTEPAD.EXE\r\n"
      "IcedFile=2\r\nAutoExit=0x1\r\nFontSize=$0B\r\n";
  const std::string fresh =
      "[Ravelko]\r\nFormLeft=16\r\nFormTop=32\r\nBolvane=c:\\comm\\log\r\nEditor=notepad.exe\r\n"
      "IcedFile=1\r\nAutoExit=1\r\nFontSize=11\r\n";
  auto writeOld = [&] { std::ofstream(box_.settingsFile(), std::ios::binary | std::ios::trunc) << old; };
  auto litter = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(box_.programDir())) {
      const std::string name = entry.path().filename().string();
      if (name != "ravelko" && name != "ravelko-window.so" && name != "ravelko.ini") names.push_back(name);
    }
    return names;
  };

  // A whole run first: what a close writes, and how long a run takes.
  std::vector<double> runMicroseconds;
  for (int i = 0; i < 3; ++i) {
    writeOld();
    const auto start = std::chrono::steady_clock::now();
    ProgramRun run = box_.Start({"/a"});
    ASSERT_EQ(run.Wait(), 0) << run.Stderr();
    runMicroseconds.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    ASSERT_EQ(ReadText(box_.settingsFile()), fresh);
  }
  std::sort(runMicroseconds.begin(), runMicroseconds.end());

  // The kills fall anywhere up to a bound that follows the machine's speed of the moment: a run
  // that ended before its kill lowers it, a killed one raises it, so about half the runs are
  // killed, at every stage of the run.
  std::mt19937 random(20261220);
  double bound = runMicroseconds[0] * 1.2;
  constexpr int kKills = 300;
  int leftOld = 0, leftNew = 0, killed = 0, litterSeen = 0;
  for (int round = 0; round < kKills; ++round) {
    writeOld();
    ProgramRun run = box_.Start({"/a"});
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, static_cast<int>(bound))(random)));
    ::kill(run.pid(), SIGKILL);
    const bool wasKilled = !run.Wait();
    killed += wasKilled ? 1 : 0;
    bound = std::clamp(bound * (wasKilled ? 1.05 : 0.9), 1000.0, 2'000'000.0);
    const std::string now = ReadText(box_.settingsFile());
    ASSERT_TRUE(now == old || now == fresh) << "round " << round << " left:\n" << now;
    (now == old ? leftOld : leftNew) += 1;
    for (const std::string& name : litter()) {
      ++litterSeen;
      ASSERT_TRUE(IsProfileTempFileName(name, "ravelko.ini")) << "round " << round << ": " << name;
    }
  }
  // The next close removes what a killed one left between naming its file and renaming it.
  writeOld();
  ProgramRun last = box_.Start({"/a"});
  ASSERT_EQ(last.Wait(), 0) << last.Stderr();
  EXPECT_EQ(ReadText(box_.settingsFile()), fresh);
  EXPECT_EQ(litter(), std::vector<std::string>{});
  std::cout << "[ kills ] " << killed << " of " << kKills << " runs killed (fastest whole run "
            << runMicroseconds[0] / 1000 << " ms): " << leftOld << " left the old settings, " << leftNew
            << " the new; " << litterSeen << " temporary files seen between runs\n";
  EXPECT_GT(killed, kKills / 5) << "the kills must land inside the runs";
}

TEST_F(ProgramTest, WithoutAutoArgumentAHeadlessStartNeedsADisplay) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"/ab"}, std::vector<std::string>{"x", "/a"}}) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    ProgramRun run = box_.Start(args);
    ASSERT_EQ(run.Wait(), 2);
    EXPECT_NE(run.Stderr().find("display"), std::string::npos) << run.Stderr();
    EXPECT_FALSE(fs::exists(box_.settingsFile()));
  }
}

TEST_F(ProgramTest, OnADisplayTheWindowIsActivatedAndTheAutoRunCloses) {
  if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  fs::path record = box_.WriteRecordingEditor();
  fs::path a = box_.WriteOnC("comm/send/A.TXT", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.TXT\0"s);
  WriteSettings();
  box_.env()["DISPLAY"] = server.display();

  // Without a window manager only the program's own activation request makes the window active.
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  std::vector<std::string> started = WaitForRecord(box_, record, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(fs::equivalent(started[0], a));
  EXPECT_EQ(Setting("AutoExit"), "1");
  EXPECT_TRUE(Setting("FormLeft"));
}

// A cron job that names the display and nothing else (no XDG_RUNTIME_DIR, no locale): the window
// opens, the call-up runs and the window closes, and a run that went well says nothing at all on
// either output, though Qt notices the missing runtime folder.
TEST_F(ProgramTest, ACronRunOnADisplayWithoutARuntimeFolderPrintsNothing) {
  if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  fs::path record = box_.WriteRecordingEditor();
  fs::path a = box_.WriteOnC("comm/send/A.TXT", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.TXT\0"s);
  WriteSettings();
  std::map<std::string, std::string> cron;
  for (const char* kept : {"HOME", "PATH", "WINEPREFIX", "LSAN_OPTIONS"}) cron[kept] = box_.env()[kept];
  cron["DISPLAY"] = server.display();
  box_.env() = cron;

  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  EXPECT_EQ(run.Stdout(), "");
  const std::vector<std::string> started = WaitForRecord(box_, record, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(fs::equivalent(started[0], a));
  EXPECT_EQ(Setting("FormLeft"), "313") << "the window was shown, centred on the 1024-pixel screen";
}

// What the dynamic loader reports with LD_DEBUG=files: one "file=NAME [0]; ..." line for each
// library it loads, at the start or by dlopen.
bool LoadsLibrary(const std::string& loaderLines, const std::string& name) {
  return loaderLines.find("file=" + name) != std::string::npos;
}

// Qt comes only with the window: --help, --version and a run without a window load none of it,
// and a window run loads the window part from the program's own folder. The display libraries come
// only with a display's question: libxcb when an X11 display is asked, libwayland-client never on
// an X11 desktop.
TEST_F(ProgramTest, OnlyAWindowLoadsQtThroughTheWindowPartBesideTheProgram) {
  fs::path record = box_.WriteRecordingEditor();
  box_.WriteOnC("comm/send/A.TXT", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.TXT\0"s);
  WriteSettings("AutoExit=1\r\n");
  box_.env()["LD_DEBUG"] = "files";
  const std::string windowPart = (box_.programDir() / "ravelko-window.so").string();

  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool onDisplay;
    int status;
    bool window;
  };
  const Case cases[] = {
      {"--version", {"--version"}, false, 0, false},
      {"--help", {"--help"}, false, 0, false},
      {"headless /a", {"/a"}, false, 0, false},
      {"headless without /a", {}, false, 2, false},
      {"--version on a display", {"--version"}, true, 0, false},
      {"the window's /a", {"/a"}, true, 0, true},
  };
  std::optional<XvfbServer> server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.onDisplay) {
      if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
      if (!server) server.emplace();
      ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
      box_.env()["DISPLAY"] = server->display();
    }
    ProgramRun run = box_.Start(c.args);
    ASSERT_EQ(run.Wait(), c.status);
    const std::string loader = run.Stderr();
    ASSERT_TRUE(LoadsLibrary(loader, "libc.so.6")) << "no loader lines: " << loader;
    EXPECT_EQ(LoadsLibrary(loader, "libQt6"), c.window);
    EXPECT_EQ(LoadsLibrary(loader, windowPart), c.window);
    EXPECT_EQ(LoadsLibrary(loader, "libxcb.so"), c.window);
    EXPECT_FALSE(LoadsLibrary(loader, "libwayland-client.so"));
  }
}

// A copy that is to show a window but cannot load its window part says so in one line and ends
// with the status of a start without a display, leaving the settings alone; "/a" without a display
// needs no window part.
TEST_F(ProgramTest, WithoutItsWindowPartACopySaysSoInOneLineAndEndsAsWithoutADisplay) {
  if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  fs::path record = box_.WriteRecordingEditor();
  fs::path a = box_.WriteOnC("comm/send/A.TXT", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.TXT\0"s);
  const fs::path windowPart = box_.programDir() / "ravelko-window.so";

  struct Case {
    const char* what;
    std::optional<std::string> content;  // nullopt: no window part
    const char* says;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "ravelko: cannot open the window: its part is missing: "},
      {"not a library", "not a library\n", "ravelko: cannot load the window: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings("AutoExit=1\r\n");
    const std::string before = ReadText(box_.settingsFile());
    fs::remove(windowPart);
    if (c.content) std::ofstream(windowPart, std::ios::binary) << *c.content;
    box_.env()["DISPLAY"] = server.display();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"/a"}}) {
      ProgramRun run = box_.Start(args);
      ASSERT_EQ(run.Wait(), 2) << run.Stderr();
      const std::vector<std::string> lines = Lines(run.Stderr());
      ASSERT_EQ(lines.size(), 1u) << run.Stderr();
      EXPECT_EQ(lines[0].rfind(c.says, 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(windowPart.string()), std::string::npos) << lines[0];
      EXPECT_EQ(ReadText(box_.settingsFile()), before);
    }
    box_.env().erase("DISPLAY");
    ProgramRun headless = box_.Start({"/a"});
    ASSERT_EQ(headless.Wait(), 0) << headless.Stderr();
    std::vector<std::string> started = WaitForRecord(box_, record, 1);
    ASSERT_FALSE(started.empty());
    EXPECT_TRUE(fs::equivalent(started.back(), a));
    fs::remove(record);
  }
}

TEST_F(ProgramTest, SecondCopyEndsAtOnceWhileTheFirstRuns) {
  // No list: the first copy is held where it writes its error, holding its lock. A second copy
  // that went on would fail the same way (exit 1, the error on standard error).
  ProgramRun first = box_.Start({"/a"}, nullptr, /*holdOnStandardError=*/true);
  ASSERT_TRUE(WaitUntilLocked(first));

  // Without a window a script has only the status to go by: no call-up ran.
  ProgramRun second = box_.Start({"/a"});
  ASSERT_EQ(second.Wait(), 4);
  EXPECT_EQ(second.Stderr(), kAnotherCopyLine);
  EXPECT_TRUE(first.Running());

  EXPECT_EQ(first.Stderr(), MissingListLine());
  EXPECT_EQ(first.Wait(), 1);
  EXPECT_FALSE(fs::exists(box_.settingsFile()));
}

// An X display name that no server answers at: a number far above the ones Xvfb picks, with no
// socket and no lock file of a server.
std::string DeadDisplay() {
  for (int number = 6000; number < 6100; ++number) {
    const std::string n = std::to_string(number);
    if (!fs::exists("/tmp/.X11-unix/X" + n) && !fs::exists("/tmp/.X" + n + "-lock")) return ":" + n;
  }
  return ":6099";
}

// While a window copy runs, a copy that would show a window ends at once as the old program's
// did (0, silently); one that would run "/a" without a window says so and ends with 4.
TEST_F(ProgramTest, SecondCopiesEndAtOnceWithAStatusByWhetherTheyWouldShowAWindow) {
  if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  fs::path record = box_.WriteRecordingEditor();
  box_.WriteOnC("comm/send/A.TXT", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.TXT\0"s);
  WriteSettings();
  box_.env()["DISPLAY"] = server.display();
  ProgramRun first = box_.Start({});  // the window, no call-up: it stays
  ASSERT_TRUE(WaitUntilLocked(first));

  struct Case {
    const char* what;
    std::optional<std::string> display;  // nullopt: not set
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"window", server.display(), {}, 0, ""},
      {"window with /a", server.display(), {"/a"}, 0, ""},
      {"no display, /a", std::nullopt, {"/a"}, 4, kAnotherCopyLine},
      {"a display that cannot be opened, /a", DeadDisplay(), {"/A"}, 4, kAnotherCopyLine},
      {"no display, no /a", std::nullopt, {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Were the first copy gone, the second would take the lock and open a window of its own.
    ASSERT_TRUE(first.Running()) << "the first copy ended: " << first.Stderr();
    if (c.display)
      box_.env()["DISPLAY"] = *c.display;
    else
      box_.env().erase("DISPLAY");
    ProgramRun second = box_.Start(c.args);
    ASSERT_EQ(second.Wait(), c.status);
    EXPECT_EQ(second.Stderr(), c.err);
  }
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(testing::WaitUntil([&] { return !box_.RecordingEditorRuns(); }));
  EXPECT_FALSE(fs::exists(record)) << "no copy ran a call-up";
}

// A display named that cannot be opened, or a platform that cannot start, never aborts: with "/a"
// one line says why and the call-up runs without a window; without it, that line and status 2.
// Each run ends within `bound`.
class DisplayTest : public ProgramTest {
 protected:
  struct Case {
    std::map<std::string, std::string> env;
    std::string why;  // in the line
  };

  void ExpectOneLineAndTheRunWithoutAWindow(const std::vector<Case>& cases, std::chrono::seconds bound) {
    const std::string start = "ravelko: cannot open a display (";
    fs::path record = box_.WriteRecordingEditor();
    fs::path a = box_.WriteOnC("comm/send/A.TXT", "a");
    box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.TXT\0"s);
    for (const Case& c : cases) {
      std::string trace;
      for (const auto& [key, value] : c.env) trace += key + "=" + value + " ";
      SCOPED_TRACE(trace);
      for (const auto& [key, value] : c.env) box_.env()[key] = value;

      fs::remove(record);
      WriteSettings();
      auto began = std::chrono::steady_clock::now();
      ProgramRun withA = box_.Start({"/a"});
      ASSERT_EQ(withA.Wait(bound), 0) << "never an abort, never a hang: " << withA.Stderr();
      EXPECT_LT(std::chrono::steady_clock::now() - began, bound);
      const std::string err = withA.Stderr();
      EXPECT_TRUE(err.starts_with(start)) << err;
      EXPECT_NE(err.find(c.why), std::string::npos) << err;
      EXPECT_TRUE(err.ends_with("); running the call-up without a window\n")) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      const std::vector<std::string> started = WaitForRecord(box_, record, 1);
      ASSERT_EQ(started.size(), 1u) << "the call-up ran";
      EXPECT_TRUE(fs::equivalent(started[0], a));
      EXPECT_EQ(Setting("AutoExit"), "1") << "the settings written as at a close";

      fs::remove(box_.settingsFile());
      began = std::chrono::steady_clock::now();
      ProgramRun without = box_.Start({});
      ASSERT_EQ(without.Wait(bound), 2) << without.Stderr();
      EXPECT_LT(std::chrono::steady_clock::now() - began, bound);
      const std::string line = without.Stderr();
      EXPECT_TRUE(line.starts_with(start)) << line;
      EXPECT_NE(line.find(c.why), std::string::npos) << line;
      EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
      EXPECT_FALSE(fs::exists(box_.settingsFile()));

      for (const auto& [key, value] : c.env) box_.env().erase(key);
    }
  }
};

TEST_F(DisplayTest, ADisplayThatCannotBeOpenedGivesOneLineAndTheRunWithoutAWindow) {
  const fs::path noFramebuffer = box_.dir().path() / "no-framebuffer";
  ExpectOneLineAndTheRunWithoutAWindow(
      {
          {{{"DISPLAY", DeadDisplay()}}, "the X11 display"},
          {{{"WAYLAND_DISPLAY", "ravelko-no-compositor"}},
           "no Wayland compositor answers at \"ravelko-no-compositor\""},
          {{{"WAYLAND_DISPLAY", "ravelko-no-compositor"}, {"DISPLAY", DeadDisplay()}}, "does not answer"},
          {{{"QT_QPA_PLATFORM", "bogus"}}, "the Qt platform \"bogus\" cannot start"},
          {{{"QT_QPA_PLATFORM", "xcb"}}, "DISPLAY names no X11 display"},
          {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", DeadDisplay()}}, "does not answer"},
          {{{"QT_QPA_PLATFORM", "wayland"}}, "no Wayland compositor answers"},
          {{{"QT_QPA_PLATFORM", "linuxfb:fb=" + noFramebuffer.string()}}, "cannot start"},
      },
      std::chrono::seconds(60));
}

// A server that takes the connection and never answers (a socket nobody serves, a stopped X
// server, a mute Wayland socket) is given up at the probe's deadline, and a screen the server
// lacks is seen before Qt would abort on it. Each run ends well within a bound far above the
// deadline, with or without "/a".
TEST_F(DisplayTest, ADisplayThatNeverAnswersOrLacksTheScreenIsGivenUpInTime) {
  if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
  const ravelko::testing::MuteSocket muteX11 = ravelko::testing::MuteSocket::X11Display();
  ASSERT_FALSE(muteX11.display().empty()) << "no free display number for the mute socket";
  const auto muteWayland = ravelko::testing::MuteSocket::AtPath(box_.runtimeDir() / "mute-wayland-0");
  ASSERT_TRUE(muteWayland.listening());
  XvfbServer stopped;
  ASSERT_FALSE(stopped.display().empty()) << "Xvfb did not start";
  stopped.Stop();
  XvfbServer oneScreen;
  ASSERT_FALSE(oneScreen.display().empty()) << "Xvfb did not start";

  const std::string silent = " does not answer within 2 s";
  ExpectOneLineAndTheRunWithoutAWindow(
      {
          {{{"DISPLAY", muteX11.display()}}, "the X11 display \"" + muteX11.display() + "\"" + silent},
          {{{"DISPLAY", stopped.display()}}, "the X11 display \"" + stopped.display() + "\"" + silent},
          {{{"DISPLAY", oneScreen.display() + ".1"}},
           "the X11 display \"" + oneScreen.display() + ".1\" has no such screen"},
          {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", oneScreen.display() + ".1"}}, "has no such screen"},
          {{{"WAYLAND_DISPLAY", "mute-wayland-0"}}, "the Wayland compositor at \"mute-wayland-0\"" + silent},
          // Both silent: one deadline for the whole probe, and the line names both.
          {{{"WAYLAND_DISPLAY", "mute-wayland-0"}, {"DISPLAY", stopped.display()}}, silent},
      },
      std::chrono::seconds(10));
}

// The platforms are tried in Qt's order: a Wayland display with no compositor behind it, or with
// one that never answers, gives way to the X11 display, silently (both are asked together, so the
// X11 display's answer is there when the Wayland one is given up).
TEST_F(ProgramTest, AWaylandDisplayWithoutACompositorGivesWayToTheX11Display) {
  if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const auto mute = ravelko::testing::MuteSocket::AtPath(box_.runtimeDir() / "mute-wayland-0");
  ASSERT_TRUE(mute.listening());
  fs::path record = box_.WriteRecordingEditor();
  fs::path a = box_.WriteOnC("comm/send/A.TXT", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.TXT\0"s);
  box_.env()["DISPLAY"] = server.display();
  for (const char* wayland : {"ravelko-no-compositor", "mute-wayland-0"}) {
    SCOPED_TRACE(wayland);
    fs::remove(record);
    WriteSettings();
    box_.env()["WAYLAND_DISPLAY"] = wayland;
    ProgramRun run = box_.Start({"/a"});
    ASSERT_EQ(run.Wait(std::chrono::seconds(10)), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
    const std::vector<std::string> started = WaitForRecord(box_, record, 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(fs::equivalent(started[0], a));
    // A window was centred on the 1024-pixel screen by its 397-pixel design size (a run without a
    // window would have written the missing position back as 65535).
    EXPECT_EQ(Setting("FormLeft"), "313");
  }
}

// --help and --version answer even while another copy runs; they touch no settings.
TEST_F(ProgramTest, HelpAndVersionPrintOnStandardOutputWhileAnotherCopyRuns) {
  ProgramRun first = box_.Start({"/a"}, nullptr, /*holdOnStandardError=*/true);
  ASSERT_TRUE(WaitUntilLocked(first));
  ProgramRun help = box_.Start({"--help"});
  ASSERT_EQ(help.Wait(), 0);
  EXPECT_TRUE(help.Stdout().starts_with("usage: ravelko [/a]\n")) << help.Stdout();
  EXPECT_EQ(help.Stderr(), "");
  ProgramRun version = box_.Start({"--version", "/a"});
  ASSERT_EQ(version.Wait(), 0);
  EXPECT_EQ(version.Stdout(), "ravelko " RAVELKO_VERSION "\n");
  EXPECT_EQ(first.Stderr(), MissingListLine());
  EXPECT_EQ(first.Wait(), 1);
  EXPECT_FALSE(fs::exists(box_.settingsFile()));
}

TEST_F(ProgramTest, TwentyCopiesStartedTogetherLeaveExactlyOneRunning) {
  // No list: the copy that wins the lock is held where it writes the error (see Start()).
  constexpr int kCopies = 20;
  std::vector<ProgramRun> runs;
  {
    StartGate gate;
    for (int i = 0; i < kCopies; ++i) runs.push_back(box_.Start({"/a"}, &gate, /*holdOnStandardError=*/true));
    gate.Open();
  }

  // The one that holds the lock stays held at its error; every other copy ends at once. Their
  // standard error is the held pipe too, so each is read (and let go) while the winner is held.
  const fs::path lockFile = box_.runtimeDir() / "ravelko" / kLockFileName;
  ProgramRun* winner = nullptr;
  ASSERT_TRUE(ravelko::testing::WaitUntil([&] {
    for (ProgramRun& run : runs)
      if (run.Running() && HoldsFlock(run.pid(), lockFile)) winner = &run;
    return winner != nullptr;
  })) << "no copy took the lock";
  for (ProgramRun& run : runs) {
    if (&run == winner) continue;
    EXPECT_EQ(run.Stderr(), kAnotherCopyLine);
    EXPECT_EQ(run.Wait(), 4);
  }
  EXPECT_TRUE(winner->Running());
  EXPECT_TRUE(WaitUntilLocked(*winner)) << "the running copy does not hold the lock";
  EXPECT_FALSE(fs::exists(box_.settingsFile()));

  EXPECT_EQ(winner->Stderr(), MissingListLine());
  EXPECT_EQ(winner->Wait(), 1);
}

// Editors that stay open: each writes its pid into a folder and sleeps; the test ends them.
class OpenEditors {
 public:
  explicit OpenEditors(const ProgramSandbox& box) : pids_(box.dir().MakeDir("editor-pids")) {
    const fs::path script =
        box.WriteOnC("bin/stay.sh", "#!/bin/sh\n: > '" + pids_.string() +
                                        "'/$$\necho 'editor output'\necho 'editor diagnostics' >&2\n"
                                        "exec sleep 120\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  ~OpenEditors() {
    for (pid_t pid : Pids()) ::kill(pid, SIGKILL);
  }
  OpenEditors(const OpenEditors&) = delete;
  OpenEditors& operator=(const OpenEditors&) = delete;

  // The editors that have started, once `count` have (the limit only guards against a hang).
  std::vector<pid_t> WaitFor(std::size_t count) const {
    std::vector<pid_t> pids;
    testing::WaitUntil([&] { return (pids = Pids()).size() >= count; }, std::chrono::seconds(30),
                       std::chrono::milliseconds(10));
    return pids;
  }
  static bool Running(pid_t pid) { return ::kill(pid, 0) == 0; }

 private:
  std::vector<pid_t> Pids() const {
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator(pids_))
      pids.push_back(std::stoi(entry.path().filename()));
    return pids;
  }
  fs::path pids_;
};

// `sh -c 'out=$(ravelko /a 2>&1)'` in the sandbox: what the substitution caught and the status,
// as "STATUS|OUTPUT", once the shell has it; nullopt when it had not come after a minute.
std::optional<std::string> CommandSubstitution(ProgramSandbox& box) {
  std::vector<std::string> argvText{"/bin/sh", "-c", "out=$(\"$0\" /a 2>&1); printf '%s|%s' \"$?\" \"$out\"",
                                    box.program().string()};
  std::vector<std::string> envText;
  for (const auto& [key, value] : box.env()) envText.push_back(key + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);
  for (auto& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const std::string cwd = box.dir().str();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::dup2(fds[1], 1) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string caught;
  std::optional<std::string> result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd ready{fds[0], POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[512];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got <= 0) {
      result = caught;
      break;
    }
    caught.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  if (!result) ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return result;
}

TEST_F(ProgramTest, ACommandSubstitutionReturnsAsSoonAsTheProgramEndsWhileItsEditorStaysOpen) {
  const OpenEditors editors(box_);
  box_.WriteOnC("comm/send/A.STX", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.STX\0"s);
  std::ofstream(box_.settingsFile(), std::ios::binary)
      << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\stay.sh\r\n";
  const std::optional<std::string> caught = CommandSubstitution(box_);
  ASSERT_TRUE(caught) << "the substitution waited for the editor";
  // Nothing of the editor's output or diagnostics reached it.
  EXPECT_EQ(*caught, "0|");
  const std::vector<pid_t> pids = editors.WaitFor(1);
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_TRUE(OpenEditors::Running(pids[0])) << "the editor ended: the test shows nothing";
}

TEST_F(ProgramTest, AHundredEditorsLeftOpenUnderALimitOf64DescriptorsLeaveTheSettingsWritable) {
  constexpr int kEditors = 100;
  const OpenEditors editors(box_);
  std::string list;
  for (int k = 0; k < kEditors; ++k) {
    const std::string name = "F" + std::to_string(k) + ".TXT";
    box_.WriteOnC("comm/send/" + name, "x");
    list += "C:\\COMM\\SEND\\" + name + '\0';
  }
  box_.WriteOnC(kListFile, list);
  std::ofstream(box_.settingsFile(), std::ios::binary)
      << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\stay.sh\r\nFontSize=9\r\n";
  box_.LimitOpenFiles(64);
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  EXPECT_EQ(Setting("FontSize"), "9");
  EXPECT_EQ(editors.WaitFor(kEditors).size(), static_cast<std::size_t>(kEditors));
}

// The two unprivileged users the ownership cases run as (nobody) and plant as (daemon), or why
// they cannot: the cases need root to give files away, both users and setpriv.
struct TwoUsers {
  passwd nobody{};
  passwd daemon{};
  std::string missing;  // empty when both are there
};

TwoUsers TwoUnprivilegedUsers() {
  TwoUsers users;
  if (::getuid() != 0) {
    users.missing = "needs root to give files to other users";
  } else if (const passwd* entry = ::getpwnam("nobody"); entry == nullptr) {
    users.missing = "no user nobody";
  } else if (users.nobody = *entry; (entry = ::getpwnam("daemon")) == nullptr) {
    users.missing = "no user daemon";
  } else if (users.daemon = *entry; ravelko::testing::RunCommand({"setpriv", "--help"}).exitCode != 0) {
    users.missing = "setpriv is missing";
  }
  return users;
}

// As an unprivileged user (nobody, through setpriv) with settings another user (daemon) prepared:
// in a shared config home (mode 1777), or behind a link from the user's own config folder. Nothing
// is read from them, one line says why, and the editor they name never runs. The user's own
// settings, alike in all else, run it.
TEST(ProgramOwnershipTest, SettingsAnotherUserPreparedAreRefusedAndWhatTheyNameNeverRuns) {
  const TwoUsers users = TwoUnprivilegedUsers();
  if (!users.missing.empty()) GTEST_SKIP() << users.missing;
  const passwd& nobody = users.nobody;
  const passwd& daemon = users.daemon;

  ravelko::testing::TempDir t;
  fs::permissions(t.path(), fs::perms(0755));
  auto give = [](const fs::path& path, const passwd& user) {
    ASSERT_EQ(::lchown(path.c_str(), user.pw_uid, user.pw_gid), 0) << path;
  };
  auto dos = [](const fs::path& host) {
    std::string name = "Z:" + host.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  };
  const fs::path program = t.MakeDir("prog") / "ravelko";
  fs::copy_file(kProgramBinary, program);
  fs::permissions(program, fs::perms(0755));
  const fs::path marks = t.MakeDir("marks");
  fs::permissions(marks, fs::perms(01777));
  const fs::path file = t.Write("send/A.TXT", "a");
  t.Write("log/todolst2.dat", dos(file) + '\0');
  const fs::path home = t.MakeDir("nobody-home");
  give(home, nobody);
  fs::permissions(home, fs::perms(0700));

  // Settings naming the list folder and an editor that leaves a mark named `name`.
  auto settings = [&](const fs::path& folder, const std::string& name) {
    const fs::path editor =
        t.Write("bin/" + name + ".sh", "#!/bin/sh\n: > '" + (marks / name).string() + "'\n");
    fs::permissions(editor, fs::perms(0755));
    return t.Write(folder / "ravelko.ini",
                   "[Ravelko]\r\nBolvane=" + dos(t.path() / "log") + "\r\nEditor=" + dos(editor) + "\r\n");
  };
  // A shared config home holding daemon's settings folder.
  const fs::path shared = t.MakeDir("shared");
  fs::permissions(shared, fs::perms(01777));
  const fs::path sharedIni = settings("shared/ravelko", "shared");
  give(sharedIni.parent_path(), daemon);
  give(sharedIni, daemon);
  // nobody's own config folder, a link into daemon's folder.
  const fs::path daemonIni = settings("daemon-cfg", "linked");
  give(daemonIni.parent_path(), daemon);
  give(daemonIni, daemon);
  const fs::path config = home / ".config";
  fs::create_directories(config);
  fs::create_directory_symlink(daemonIni.parent_path(), config / "ravelko");
  give(config, nobody);
  give(config / "ravelko", nobody);
  // nobody's own settings.
  const fs::path ownIni = settings("own-cfg/ravelko", "own");
  for (const fs::path& path : {ownIni.parent_path().parent_path(), ownIni.parent_path(), ownIni})
    give(path, nobody);

  const struct {
    const char* name;
    std::optional<std::string> configHome;
    fs::path ini;    // the file itself
    fs::path named;  // as the line names it: where the user's settings are looked for
    int status;
    const char* says;
  } rows[] = {
      {"shared", shared.string(), sharedIni, sharedIni, 1, "its folder belongs to another user"},
      {"linked", std::nullopt, daemonIni, config / "ravelko" / "ravelko.ini", 1,
       "its folder belongs to another user"},
      {"own", (t.path() / "own-cfg").string(), ownIni, ownIni, 0, ""},
  };
  for (const auto& row : rows) {
    const std::string before = ReadText(row.ini);
    std::vector<std::string> argv{"setpriv",
                                  "--reuid=nobody",
                                  "--regid=" + std::to_string(nobody.pw_gid),
                                  "--clear-groups",
                                  "env",
                                  "-i",
                                  "PATH=/usr/bin:/bin",
                                  "HOME=" + home.string(),
                                  "RAVELKO_LOCK_DIR=" + home.string(),
                                  "LANG=C.UTF-8",
                                  "WINEPREFIX=" + (home / ".wine").string()};
    if (row.configHome) argv.push_back("XDG_CONFIG_HOME=" + *row.configHome);
    argv.insert(argv.end(), {program.string(), "/a"});
    const ravelko::testing::CommandResult run = ravelko::testing::RunCommand(argv);
    EXPECT_EQ(run.exitCode, row.status) << row.name << ": " << run.output;
    if (row.status == 0) {
      EXPECT_EQ(run.output, "") << row.name;
      // The editor runs on its own after the program has ended (the limit only guards against a hang).
      ravelko::testing::WaitUntil([&] { return fs::exists(marks / row.name); }, std::chrono::seconds(30),
                                  std::chrono::milliseconds(10));
      EXPECT_TRUE(fs::exists(marks / row.name))
          << row.name << ": the user's own settings did not run their editor";
    } else {
      EXPECT_EQ(Lines(run.output).size(), 1u) << row.name << ": " << run.output;
      EXPECT_NE(run.output.find(row.says), std::string::npos) << row.name << ": " << run.output;
      EXPECT_NE(run.output.find(row.named.string()), std::string::npos) << row.name << ": " << run.output;
      EXPECT_EQ(ReadText(row.ini), before) << row.name;
    }
  }
  // Every start was made before its run ended: once no run of the two editors is left, their marks
  // are there if they ran.
  EXPECT_TRUE(ravelko::testing::WaitUntil([&] {
    return !ravelko::testing::ScriptRunning(t.path() / "bin/shared.sh") &&
           !ravelko::testing::ScriptRunning(t.path() / "bin/linked.sh");
  }));
  EXPECT_FALSE(fs::exists(marks / "shared")) << "the shared settings' editor ran";
  EXPECT_FALSE(fs::exists(marks / "linked")) << "the linked settings' editor ran";
}

// As nobody with WINEPREFIX a prefix of daemon's whose drive C: holds a list and a send-text: the
// prefix is refused whole, as Wine refuses it. One line names it and why, the list is not read
// through its drive map (the drive is not there), and no editor runs.
TEST(ProgramOwnershipTest, AnotherUsersWinePrefixGivesNeitherTheListNorTheFiles) {
  const TwoUsers users = TwoUnprivilegedUsers();
  if (!users.missing.empty()) GTEST_SKIP() << users.missing;
  const passwd& nobody = users.nobody;
  const passwd& daemon = users.daemon;

  ravelko::testing::TempDir t;
  fs::permissions(t.path(), fs::perms(0755));
  const fs::path program = t.MakeDir("prog") / "ravelko";
  fs::copy_file(kProgramBinary, program);
  fs::permissions(program, fs::perms(0755));
  const fs::path marks = t.MakeDir("marks");
  fs::permissions(marks, fs::perms(01777));
  const fs::path driveC = t.MakeDir("theirs/drive_c");
  t.Write("theirs/drive_c/send/A.TXT", "a");
  t.Write("theirs/drive_c/log/todolst2.dat", std::string("C:\\SEND\\A.TXT") + '\0');
  const fs::path editor =
      t.Write("theirs/drive_c/ed.sh", "#!/bin/sh\n: > '" + (marks / "ran").string() + "'\n");
  fs::permissions(editor, fs::perms(0755));
  const fs::path prefix = t.MakeDir("theirs/prefix");
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink(driveC, prefix / "dosdevices" / "c:");
  for (const fs::path& path : {prefix, prefix / "dosdevices"})
    ASSERT_EQ(::chown(path.c_str(), daemon.pw_uid, daemon.pw_gid), 0) << path;
  // nobody's own settings: the list on C:, the editor on C: too.
  const fs::path home = t.MakeDir("nobody-home");
  t.Write("nobody-home/cfg/ravelko/ravelko.ini", "[Ravelko]\r\nBolvane=C:\\LOG\r\nEditor=C:\\ED.SH\r\n");
  for (const fs::path& path :
       {home, home / "cfg", home / "cfg" / "ravelko", home / "cfg" / "ravelko" / "ravelko.ini"})
    ASSERT_EQ(::chown(path.c_str(), nobody.pw_uid, nobody.pw_gid), 0) << path;
  fs::permissions(home, fs::perms(0700));

  const ravelko::testing::CommandResult run = ravelko::testing::RunCommand(
      {"setpriv", "--reuid=nobody", "--regid=" + std::to_string(nobody.pw_gid), "--clear-groups", "env", "-i",
       "PATH=/usr/bin:/bin", "HOME=" + home.string(), "RAVELKO_LOCK_DIR=" + home.string(), "LANG=C.UTF-8",
       "XDG_CONFIG_HOME=" + (home / "cfg").string(), "WINEPREFIX=" + prefix.string(), program.string(),
       "/a"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  const std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 2u) << run.output;
  EXPECT_NE(lines[0].find("the Wine prefix " + prefix.string() + " is not used: it belongs to another user"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("C:\\LOG\\todolst2.dat"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("無効なドライブです"), std::string::npos) << lines[1];
  ravelko::testing::GiveTimeToHappen("an editor's run through the other user's prefix",
                                     std::chrono::milliseconds(300),
                                     [&] { return fs::exists(marks / "ran"); });
  EXPECT_FALSE(fs::exists(marks / "ran")) << "an editor ran through the other user's prefix";
}

TEST(ProgramInstallTest, InstallsTheProgramsTheirManPagesTheIconTheDesktopEntryAndTheMetadata) {
  ravelko::testing::TempDir prefix;
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(RAVELKO_CMAKE, RAVELKO_CMAKE, "--install", RAVELKO_BINARY_DIR, "--prefix", prefix.str().c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const fs::path program = prefix.path() / "bin/ravelko";
  EXPECT_EQ(::access(program.c_str(), X_OK), 0);
  const std::string icon = ReadText(prefix.path() / "share/icons/hicolor/scalable/apps/ravelko.svg");
  EXPECT_NE(icon.find("<svg"), std::string::npos);
  EXPECT_EQ(::access((prefix.path() / "bin/ravelko-scan").c_str(), X_OK), 0);
  for (const char* file : {"share/man/man1/ravelko.1", "share/man/man1/ravelko-scan.1",
                           "share/metainfo/org.example.Ravelko.metainfo.xml"})
    EXPECT_TRUE(fs::is_regular_file(prefix.path() / file)) << file;
  const std::vector<std::string> entry =
      Lines(ReadText(prefix.path() / "share/applications/ravelko.desktop"));
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(entry.front(), "[Desktop Entry]");
  for (const char* line :
       {"Type=Application", "Name=Ravelko", "Exec=ravelko", "Icon=ravelko", "Categories=Utility;"})
    EXPECT_NE(std::find(entry.begin(), entry.end(), line), entry.end()) << line;

  // The installed program finds its window part in the private library folder and opens the window.
  const fs::path windowPart = prefix.path() / RAVELKO_WINDOW_PART_DIR / "ravelko-window.so";
  ASSERT_TRUE(fs::is_regular_file(windowPart));
  if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ProgramSandbox box(kProgramBinary);
  box.UseInstalled(program);
  const fs::path record = box.WriteRecordingEditor();
  const fs::path a = box.WriteOnC("comm/send/A.TXT", "a");
  box.WriteOnC("comm/log/todolst2.dat", "C:\\COMM\\SEND\\A.TXT\0"s);
  std::ofstream(box.settingsFile(), std::ios::binary)
      << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\record.sh\r\nAutoExit=1\r\n";
  box.env()["DISPLAY"] = server.display();
  box.env()["LD_DEBUG"] = "files";
  ProgramRun run = box.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0);
  EXPECT_TRUE(LoadsLibrary(run.Stderr(), windowPart.lexically_normal().string())) << run.Stderr();
  const std::vector<std::string> started = WaitForRecord(box, record, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(fs::equivalent(started[0], a));
  EXPECT_TRUE(ReadProfileString(box.settingsFile().string(), "Ravelko", "FormLeft"));
}

}  // namespace
}  // namespace ravelko
