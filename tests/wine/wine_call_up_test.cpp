// The call-up with Debian's Wine, in a prefix made by Wine itself (`wineboot -i`, shared by the
// cases of one test run), under a private X server: the default editor "notepad.exe" is the
// prefix's own notepad, and each listed existing file opens in a notepad window of its own. Under
// an English desktop locale a Windows editor still runs in Japanese: a tiny Windows program built
// here with MinGW-w64 reports the code page and the bytes Wine hands it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "callup/call_up.h"
#include "callup/host/host_call_up_services.h"
#include "platform/common/cp932_convert.h"
#include "platform/places/platform_error.h"
#include "platform/programs/program_search.h"
#include "platform/programs/program_start.h"
#include "tests/app/xvfb_server.h"
#include "tests/support/recording_editor.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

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
  std::string FolderName() const {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');  // a case of a table
    return name;
  }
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
  // Windows editors run in Japanese: Wine's notepad is "メモ帳" there.
  std::vector<std::string> NotepadTitles(std::size_t count) {
    const std::string command = "DISPLAY=" + xvfb_.display() +
                                " xdotool search --name ' - (Notepad|メモ帳)$' getwindowname %@ 2>/dev/null";
    std::vector<std::string> titles;
    testing::WaitUntil([&] { return (titles = RunLines(command)).size() >= count; }, std::chrono::seconds(60),
                       std::chrono::milliseconds(200));
    testing::GiveTimeToHappen("a window too many", std::chrono::milliseconds(500),
                              [&] { return RunLines(command).size() > count; });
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
  // A Japanese locale built for the Windows editors is built once for the whole run.
  testing::ScopedEnv cacheHome_{"XDG_CACHE_HOME", (fs::path(kSharedFolder) / "cache").string()};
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
  EXPECT_TRUE(report.failedStarts.empty())
      << StartFailureText(report.failedStarts.front().failure, report.failedStarts.front().error);
  EXPECT_EQ(report.started, 2u);
  EXPECT_EQ(NotepadTitles(2), (std::vector<std::string>{"A.STX - メモ帳", "表.TXT - メモ帳"}));
}

TEST_F(WineCallUp, DosNameOfThePrefixsNotepadOpensTheFile) {
  WriteFile("b.txt");
  WriteList(FolderDos() + "\\B.TXT\0"s);
  const CallUpReport report = RunCallUp("C:\\WINDOWS\\NOTEPAD.EXE");
  EXPECT_EQ(report.started, 1u);
  EXPECT_EQ(NotepadTitles(1), (std::vector<std::string>{"B.TXT - メモ帳"}));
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
  EXPECT_EQ(report.failedStarts[0].failure, StartFailure::kNoWine);
}

// Writes the ANSI code page, the command line as it arrives (GetCommandLineA, the code page's bytes)
// and the file named by its last word, read in that code page and written out as UTF-8, into
// PROBE.OUT beside itself. The text goes into PROBE.TMP first and is renamed when whole, so the
// test reads it once it appears.
constexpr char kProbeSource[] = R"(#include <windows.h>
static void Put(HANDLE out, const char* bytes, DWORD size) { DWORD written; WriteFile(out, bytes, size, &written, NULL); }
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  char done[MAX_PATH];
  lstrcpyA(done, path);
  lstrcpyA(done + length - 3, "OUT");
  lstrcpyA(path + length - 3, "TMP");
  HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  char number[16];
  Put(out, number, wsprintfA(number, "%u\n", GetACP()));
  const char* command = GetCommandLineA();
  Put(out, command, lstrlenA(command));
  Put(out, "\n", 1);
  const char* name = command + lstrlenA(command);
  while (name > command && name[-1] != ' ') --name;
  HANDLE in = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  char bytes[256];
  DWORD got = 0;
  if (in != INVALID_HANDLE_VALUE) ReadFile(in, bytes, sizeof bytes, &got, NULL);
  WCHAR wide[256];
  int characters = MultiByteToWideChar(CP_ACP, 0, bytes, (int)got, wide, 256);
  char utf8[768];
  Put(out, utf8, (DWORD)WideCharToMultiByte(CP_UTF8, 0, wide, characters, utf8, sizeof utf8, NULL, NULL));
  CloseHandle(out);
  MoveFileExA(path, done, MOVEFILE_REPLACE_EXISTING);
  return 0;
}
)";

struct DesktopLocale {
  const char* name;
  const char* lang;
  const char* lcAll;
};

class WineUnderAnotherLocale : public WineCallUp, public ::testing::WithParamInterface<DesktopLocale> {};

TEST_P(WineUnderAnotherLocale, WindowsEditorGetsCodePage932AndTheKanjiNameWhole) {
  if (!FindOnPath("x86_64-w64-mingw32-gcc"))
    GTEST_SKIP() << "gcc-mingw-w64-x86-64 is not installed (scripts/install-deps.sh installs it)";
  const fs::path source = Folder() / "probe.c";
  std::ofstream(source) << kProbeSource;
  const testing::CommandResult built =
      testing::RunCommand({"x86_64-w64-mingw32-gcc", "-O2", "-mwindows", "-o",
                           (Folder() / "PROBE.EXE").string(), source.string()});
  ASSERT_EQ(built.exitCode, 0) << built.output;

  testing::ScopedEnv lang("LANG", GetParam().lang);
  testing::ScopedEnv all("LC_ALL",
                         GetParam().lcAll ? std::optional<std::string>(GetParam().lcAll) : std::nullopt);
  testing::ScopedEnv ctype("LC_CTYPE", std::nullopt);
  // Shift-JIS content, as Bolvane writes its send-texts: "こんにちは、世界".
  std::ofstream(Folder() / "表.txt", std::ios::binary) << cp932::Literal("こんにちは、世界");
  const std::string fileDos = FolderDos() + "\\" + cp932::Literal("表") + ".TXT";
  WriteList(fileDos + "\0"s);
  const CallUpReport report = RunCallUp(FolderDos() + "\\PROBE.EXE");
  ASSERT_TRUE(report.failedStarts.empty())
      << StartFailureText(report.failedStarts.front().failure, report.failedStarts.front().error);
  ASSERT_EQ(report.started, 1u);

  const fs::path output = Folder() / "PROBE.OUT";
  testing::WaitUntil([&] { return fs::exists(output); }, std::chrono::seconds(60),
                     std::chrono::milliseconds(100));
  std::ifstream in(output, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t first = text.find('\n');
  const std::size_t second = text.find('\n', first + 1);
  ASSERT_NE(second, std::string::npos) << "the probe wrote: " << text;
  EXPECT_EQ(text.substr(0, first), "932");
  const std::string command = text.substr(first + 1, second - first - 1);
  // The name's code page 932 bytes, 95 5C for 表, as Bolvane's list has them.
  EXPECT_EQ(command.substr(command.size() - std::min(command.size(), fileDos.size())), fileDos) << command;
  EXPECT_EQ(text.substr(second + 1), "こんにちは、世界");
}

INSTANTIATE_TEST_SUITE_P(Desktops, WineUnderAnotherLocale,
                         ::testing::Values(DesktopLocale{"EnglishNotGenerated", "en_US.UTF-8", nullptr},
                                           DesktopLocale{"CUtf8", "C.UTF-8", nullptr},
                                           DesktopLocale{"LcAllC", "C.UTF-8", "C"},
                                           // named where the machine may not have generated it
                                           DesktopLocale{"JapaneseLang", "ja_JP.UTF-8", nullptr}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(WineCallUp, NotepadUnderAnEnglishDesktopShowsTheKanjiName) {
  testing::ScopedEnv lang("LANG", "en_US.UTF-8");
  testing::ScopedEnv all("LC_ALL", std::nullopt);
  testing::ScopedEnv ctype("LC_CTYPE", std::nullopt);
  std::ofstream(Folder() / "表.txt", std::ios::binary) << cp932::Literal("こんにちは、世界");
  WriteList(FolderDos() + "\\" + cp932::Literal("表") + ".TXT\0"s);
  const CallUpReport report = RunCallUp("NOTEPAD.EXE");
  ASSERT_EQ(report.started, 1u);
  EXPECT_EQ(NotepadTitles(1), (std::vector<std::string>{"表.TXT - メモ帳"}));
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
  EXPECT_TRUE(report.failedStarts.empty())
      << StartFailureText(report.failedStarts.front().failure, report.failedStarts.front().error);
  EXPECT_EQ(report.started, 1u);
  EXPECT_EQ(NotepadTitles(1), (std::vector<std::string>{"R.TXT - メモ帳"}));
}

// A prefix that another user owns: Wine itself refuses it whole, and so does the call-up: its drive
// map gives no drive, so the list is not read through it (a drive that is not there) and neither
// the prefix's own notepad nor a planted program in its C:\windows starts.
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
    try {
      CallUp(FolderDos(), editor, false, services);
      ADD_FAILURE() << editor << ": the list was read through the refused prefix";
    } catch (const DosIoError& error) {
      EXPECT_EQ(error.code(), DosError::kInvalidDrive) << editor;
    }
  }
  EXPECT_EQ(NotepadTitles(0), std::vector<std::string>{});
  ::chown(foreignPrefix.c_str(), 0, 0);
}

}  // namespace
}  // namespace ravelko
