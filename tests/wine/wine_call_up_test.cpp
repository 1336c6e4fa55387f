// The call-up with Debian's Wine, in a prefix made by Wine itself (`wineboot -i`, shared by the
// cases of one test run), under a private X server: the default editor "notepad.exe" is the
// prefix's own notepad, and each listed existing file opens in a notepad window of its own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "callup/call_up.h"
#include "callup/host_call_up_services.h"
#include "platform/cp932_convert.h"
#include "platform/program_search.h"
#include "platform/program_start.h"
#include "tests/support/recording_editor.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/window/program/xvfb_server.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr char kSharedFolder[] = RAVELKO_WINE_TEST_FOLDER;

std::vector<std::string> RunLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char buffer[512];
  std::string line;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  ::pclose(pipe);
  return lines;
}

class WineCallUp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FindOnPath("wine")) GTEST_SKIP() << "wine is not installed (scripts/install-deps.sh installs it)";
    if (!FindOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    if (!testing::XvfbServer::Available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(fs::exists(prefix_ / "drive_c/windows/notepad.exe"))
        << "the shared prefix was not made by wineboot: see the wine_prefix_setup test";
    ASSERT_FALSE(xvfb_.display().empty());
    map_ = std::make_unique<DriveMap>((prefix_ / "dosdevices").string());
    display_.emplace("DISPLAY", xvfb_.display());
    ASSERT_TRUE(fs::create_directories(Folder()));
  }
  void TearDown() override {
    // Every notepad of this case ends with the prefix's server.
    const std::string kill = "WINEPREFIX='" + prefix_.string() + "' wineserver -k 2>/dev/null";
    [[maybe_unused]] const int status = std::system(kill.c_str());
    std::error_code ec;
    fs::remove_all(Folder(), ec);
  }

  // This case's own folder on drive C: (C:\<TEST NAME>).
  std::string FolderName() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  fs::path Folder() const { return prefix_ / "drive_c" / FolderName(); }
  std::string FolderDos() const { return "C:\\" + FolderName(); }

  void WriteFile(const std::string& utf8Name) {
    std::ofstream(Folder() / utf8Name, std::ios::binary) << "Bolvane send text\r\n";
  }
  void WriteList(const std::string& bytes) {
    std::ofstream(Folder() / "todolst2.dat", std::ios::binary) << bytes;
  }

  CallUpReport RunCallUp(std::string_view editor) {
    HostCallUpServices services(*map_);
    return CallUp(FolderDos(), editor, false, services);
  }

  // The titles of the notepad windows on our display, once `count` are there (at most a minute).
  std::vector<std::string> NotepadTitles(std::size_t count) {
    const std::string command =
        "DISPLAY=" + xvfb_.display() + " xdotool search --name ' - Notepad$' getwindowname %@ 2>/dev/null";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> titles;
    while ((titles = RunLines(command)).size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A moment more, so that a window too many would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    titles = RunLines(command);
    std::sort(titles.begin(), titles.end());
    return titles;
  }

  const fs::path prefix_ = fs::path(kSharedFolder) / "prefix";
  testing::TempDir home_;
  testing::ScopedEnv homeVariable_{"HOME", home_.str()};
  testing::ScopedEnv winePrefix_{"WINEPREFIX", prefix_.string()};
  testing::ScopedEnv wineDebug_{"WINEDEBUG", "-all"};
  testing::ScopedEnv loader_{"WINELOADER", std::nullopt};
  testing::XvfbServer xvfb_;
  std::optional<testing::ScopedEnv> display_;
  std::unique_ptr<DriveMap> map_;
};

TEST_F(WineCallUp, DefaultEditorOpensOneNotepadPerListedExistingFileAlsoInTheCLocale) {
  testing::ScopedEnv all("LC_ALL", "C");
  testing::ScopedEnv lang("LANG", "C");
  WriteFile("a.stx");
  WriteFile("表.txt");
  const std::string dir = FolderDos();
  WriteList(dir + "\\A.STX\0"s + dir + "\\A.STX\0"s + dir + "\\MISSING.TXT\0"s + dir + "\\" +
            cp932::Literal("表") + ".TXT\0"s);
  const CallUpReport report = RunCallUp("NOTEPAD.EXE");
  EXPECT_TRUE(report.failedStarts.empty()) << report.failedStarts.front().failure;
  EXPECT_EQ(report.started, 2u);
  EXPECT_EQ(NotepadTitles(2), (std::vector<std::string>{"A.STX - Notepad", "表.TXT - Notepad"}));
}

TEST_F(WineCallUp, DosNameOfThePrefixsNotepadOpensTheFile) {
  WriteFile("b.txt");
  WriteList(FolderDos() + "\\B.TXT\0"s);
  const CallUpReport report = RunCallUp("C:\\WINDOWS\\NOTEPAD.EXE");
  EXPECT_EQ(report.started, 1u);
  EXPECT_EQ(NotepadTitles(1), (std::vector<std::string>{"B.TXT - Notepad"}));
}

TEST_F(WineCallUp, NativeEditorInTheSamePrefixStillGetsTheHostPath) {
  testing::RecordingEditor editor(home_.path() / "bin" / "record");
  WriteFile("c.txt");
  WriteList(FolderDos() + "\\C.TXT\0"s);
  const CallUpReport report = RunCallUp(editor.script().string());
  EXPECT_EQ(report.started, 1u);
  const auto runs = editor.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, std::vector<std::string>{(Folder() / "c.txt").string()});
}

TEST_F(WineCallUp, WindowsEditorWithNoWineOnPathIsAFailedStart) {
  testing::ScopedEnv path("PATH", home_.str());
  WriteFile("d.txt");
  WriteList(FolderDos() + "\\D.TXT\0"s);
  const CallUpReport report = RunCallUp("NOTEPAD.EXE");
  EXPECT_EQ(report.started, 0u);
  ASSERT_EQ(report.failedStarts.size(), 1u);
  EXPECT_EQ(report.failedStarts[0].dosPath, FolderDos() + "\\D.TXT");
  EXPECT_NE(report.failedStarts[0].failure.find("no Wine"), std::string::npos);
}

// WINEPREFIX=prefix, relative to the working folder: Wine would refuse it as it stands ("not an
// absolute path"); it gets the absolute prefix the drive map used, and notepad opens the file.
TEST_F(WineCallUp, ARelativePrefixStillOpensTheFileInTheSamePrefix) {
  WriteFile("r.txt");
  WriteList(FolderDos() + "\\R.TXT\0"s);
  const testing::ScopedCurrentDirectory here(prefix_.parent_path());
  const testing::ScopedEnv relative("WINEPREFIX", prefix_.filename().string());
  const DriveMap map = DriveMap::FromEnvironment();
  ASSERT_EQ(map.prefixDir(), prefix_.string());
  HostCallUpServices services(map);
  const CallUpReport report = CallUp(FolderDos(), "NOTEPAD.EXE", false, services);
  EXPECT_TRUE(report.failedStarts.empty()) << report.failedStarts.front().failure;
  EXPECT_EQ(report.started, 1u);
  EXPECT_EQ(NotepadTitles(1), (std::vector<std::string>{"R.TXT - Notepad"}));
}

// A prefix that another user owns: Wine itself refuses it, and so does the call-up, for the
// prefix's own notepad as for a planted program in its C:\windows.
TEST_F(WineCallUp, APrefixOfAnotherUserIsRefusedAsWineRefusesIt) {
  if (::getuid() != 0) GTEST_SKIP() << "giving a prefix to another user needs root";
  const passwd* other = ::getpwnam("daemon");
  if (other == nullptr) GTEST_SKIP() << "no user daemon";
  // Another user's prefix whose drive C: is the shared prefix's (so its notepad is a real one).
  testing::TempDir foreign;
  const fs::path foreignPrefix = foreign.MakeDir("prefix");
  fs::create_directories(foreignPrefix / "dosdevices");
  fs::create_directory_symlink(prefix_ / "drive_c", foreignPrefix / "dosdevices" / "c:");
  ASSERT_EQ(::chown(foreignPrefix.c_str(), other->pw_uid, other->pw_gid), 0);
  const std::vector<std::string> wineSays = RunLines("WINEPREFIX='" + foreignPrefix.string() +
                                                     "' wine cmd /c exit 2>&1 </dev/null; echo status $?");
  ASSERT_FALSE(wineSays.empty());
  EXPECT_NE(wineSays.back(), "status 0");
  bool notOwned = false;
  for (const std::string& line : wineSays)
    notOwned = notOwned || line.find("not owned by you") != std::string::npos;
  EXPECT_TRUE(notOwned) << wineSays.front();

  WriteFile("f.txt");
  WriteList(FolderDos() + "\\F.TXT\0"s);
  const DriveMap map((foreignPrefix / "dosdevices").string());
  for (const char* editor : {"NOTEPAD.EXE", "C:\\WINDOWS\\NOTEPAD.EXE"}) {
    HostCallUpServices services(map);
    const CallUpReport report = CallUp(FolderDos(), editor, false, services);
    EXPECT_EQ(report.started, 0u) << editor;
    ASSERT_EQ(report.failedStarts.size(), 1u) << editor;
    EXPECT_EQ(report.failedStarts[0].failure, StartFailureText(StartFailure::kRefusedPrefix, 0)) << editor;
  }
  EXPECT_EQ(NotepadTitles(0), std::vector<std::string>{});
  ::chown(foreignPrefix.c_str(), 0, 0);
}

}  // namespace
}  // namespace ravelko
