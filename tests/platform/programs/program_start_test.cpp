#include "platform/programs/program_start.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/programs/detached_spawn.h"
#include "platform/programs/japanese_locale.h"
#include "tests/app/xvfb_server.h"
#include "tests/support/mute_socket.h"
#include "tests/support/recording_editor.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
using Words = std::vector<std::string>;
using Variables = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

// Pure rules ---------------------------------------------------------------------------------

struct LocaleCase {
  const char* name;
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  Variables set;
};

class LocaleTable : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTable, WineGetsAUtf8CharacterType) {
  const LocaleCase& c = GetParam();
  EXPECT_EQ(Utf8LocaleFor(c.lcAll, c.lcCtype, c.lang), c.set);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleTable,
    ::testing::Values(
        LocaleCase{"Utf8Lang", nullptr, nullptr, "ja_JP.UTF-8", {}},
        LocaleCase{"Utf8SpelledUtf8", nullptr, nullptr, "en_US.utf8", {}},
        LocaleCase{"CLang", nullptr, nullptr, "C", {{"LC_CTYPE", "C.UTF-8"}}},
        LocaleCase{"NothingSet", nullptr, nullptr, nullptr, {{"LC_CTYPE", "C.UTF-8"}}},
        LocaleCase{"EmptyCountsAsUnset", "", "", "ja_JP.UTF-8", {}},
        LocaleCase{"LcAllC", "C", nullptr, "ja_JP.UTF-8", {{"LC_ALL", "C.UTF-8"}}},
        LocaleCase{"LcCtypeBeforeLang", nullptr, "ja_JP.eucJP", "ja_JP.UTF-8", {{"LC_CTYPE", "C.UTF-8"}}},
        LocaleCase{"Utf8LcAllWins", "C.UTF-8", "C", "C", {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(StartCommands, NativeGetsTheHostPathWineGetsTheDosName) {
  EXPECT_EQ(NativeStartCommand("/usr/bin/gedit", {"--new-window"}, "/home/u/.wine/drive_c/mail/a.stx"),
            (StartCommand{{"/usr/bin/gedit", "--new-window", "/home/u/.wine/drive_c/mail/a.stx"}, {}}));
  EXPECT_EQ(WineStartCommand("/usr/bin/wine", "/home/u/.wine", "C:\\windows\\notepad.exe", {"/w"},
                             "C:\\MAIL\\表.TXT", {{"LC_CTYPE", "C.UTF-8"}}),
            (StartCommand{{"/usr/bin/wine", "C:\\windows\\notepad.exe", "/w", "C:\\MAIL\\表.TXT"},
                          {{"WINEPREFIX", "/home/u/.wine"}, {"LC_CTYPE", "C.UTF-8"}}}));
}

// Planning and starting ----------------------------------------------------------------------

// True while a child of ours is a zombie (ended, not reaped).
bool HasZombieChild() {
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line, state;
    bool ours = false;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0) state = line;
      if (line.rfind("PPid:", 0) == 0) ours = line.substr(line.find_first_not_of(" \t", 5)) == self;
    }
    if (ours && state.find('Z') != std::string::npos) return true;
  }
  return false;
}

bool NoZombieWithin(std::chrono::seconds limit) {
  return testing::WaitUntil([] { return !HasZombieChild(); }, limit, std::chrono::milliseconds(10));
}

// A start as the call-up makes one: the starter's plan, carried out by the caller's spawner.
struct TriedStart {
  bool started = false;
  StartFailure failure = StartFailure::kNone;
  int error = 0;
  pid_t pid = -1;
  StartCommand command;
};

TriedStart StartWith(const EditorStarter& starter, const DetachedSpawner& spawner, std::string_view fileDos,
                     const std::string& fileHost) {
  const StartResult plan = starter.Plan(fileDos, fileHost);
  TriedStart tried{false, plan.failure, plan.error, -1, plan.command};
  if (plan.failure != StartFailure::kNone) return tried;
  const Result<pid_t> pid = spawner.Spawn(plan.command);
  if (!pid) {
    tried.failure = StartFailure::kSystem;
    tried.error = pid.error();
    return tried;
  }
  tried.started = true;
  tried.pid = *pid;
  return tried;
}

class ProgramStart : public ::testing::Test {
 protected:
  ProgramStart()
      : driveC_(prefix_.MapDrive('c')),
        map_(prefix_.dosdevices().string()),
        home_("HOME", prefix_.dir().str()),
        path_("PATH", (prefix_.dir().path() / "path").string()),
        loader_("WINELOADER", std::nullopt),
        cache_("XDG_CACHE_HOME", (prefix_.dir().path() / "cache").string()),
        display_("DISPLAY", std::nullopt),
        wayland_("WAYLAND_DISPLAY", std::nullopt) {}

  // A Windows program starts only with a display that answers: a private X server, named in DISPLAY
  // for the rest of the test. False when Xvfb is missing or did not start.
  bool StartDisplay() {
    if (!testing::XvfbServer::Available()) return false;
    server_.emplace();
    if (server_->display().empty()) return false;
    displayNamed_.emplace("DISPLAY", server_->display());
    return true;
  }

  fs::path MakeFile(const fs::path& relative, const std::string& content,
                    fs::perms mode = fs::perms::owner_all) {
    const fs::path path = prefix_.dir().Write(relative, content);
    fs::permissions(path, mode);
    return path;
  }

  TriedStart Start(std::string_view editor, std::string_view dos, const std::string& host) {
    DosNameResolver resolver(map_);
    const DetachedSpawner spawner;
    return StartWith(EditorStarter(resolver, editor), spawner, dos, host);
  }
  StartResult Plan(std::string_view editor, std::string_view dos, const std::string& host) {
    DosNameResolver resolver(map_);
    return EditorStarter(resolver, editor).Plan(dos, host);
  }

  testing::TempPrefix prefix_;
  fs::path driveC_;
  DriveMap map_;
  testing::ScopedEnv home_;
  testing::ScopedEnv path_;
  testing::ScopedEnv loader_;
  testing::ScopedEnv cache_;  // a Japanese locale built for a Windows program lands here
  testing::ScopedEnv display_;
  testing::ScopedEnv wayland_;
  std::optional<testing::XvfbServer> server_;
  std::optional<testing::ScopedEnv> displayNamed_;
};

// LOCPATH for a Japanese locale built once for this test program, so that LANG=ja_JP.UTF-8 loads
// whichever locales the machine has generated; nullopt where none can be built (nor then for a
// start).
std::optional<std::string> JapaneseLocPath() {
  static const testing::TempDir folder;
  static const Result<std::string> built = CachedJapaneseLocale(folder.str() + "/locale");
  return built.ok() ? std::optional<std::string>(*built) : std::nullopt;
}

TEST_F(ProgramStart, WindowsProgramRunsThroughWineWithTheDosNameAndThePrefix) {
  if (!StartDisplay()) GTEST_SKIP() << "no X server for the Windows program (Xvfb)";
  MakeFile("drives/c/windows/notepad.exe", "MZ\x90", fs::perms::owner_read);
  const fs::path wine = MakeFile("path/wine", "#!/bin/sh\n");
  testing::ScopedEnv locpath("LOCPATH", JapaneseLocPath());
  testing::ScopedEnv lang("LANG", "ja_JP.UTF-8");
  testing::ScopedEnv all("LC_ALL", std::nullopt);
  testing::ScopedEnv ctype("LC_CTYPE", std::nullopt);
  const StartResult plan = Plan("NOTEPAD.EXE /w", "C:\\MAIL\\\x95\x5C.TXT\0GONE"s, "/host/ignored");
  EXPECT_EQ(plan.failure, StartFailure::kNone);
  EXPECT_EQ(plan.command.argv, (Words{wine.string(), "C:\\windows\\notepad.exe", "/w", "C:\\MAIL\\表.TXT"}));
  EXPECT_EQ(plan.command.environment, (Variables{{"WINEPREFIX", prefix_.dir().str()}}));
}

// A Linux editor found by its name is told the encoding before the user's words; %F marks its
// start as one for all files, with the file where %F stands. A Windows editor gets one file per
// start at the place of %F, and no encoding words.
TEST_F(ProgramStart, ALinuxEditorIsToldTheEncodingAndFieldCodesPlaceTheFile) {
  const fs::path mousepad = MakeFile("path/mousepad", "#!/bin/sh\n");
  const fs::path other = MakeFile("path/myedit", "#!/bin/sh\n");
  MakeFile("drives/c/windows/notepad.exe", "MZ\x90", fs::perms::owner_read);
  const fs::path wine = MakeFile("path/wine", "#!/bin/sh\n");
  struct Case {
    const char* editor;
    Words argv;  // after the program
    bool takesAllFiles;
    std::size_t fileIndex;
  };
  const Case cases[] = {
      {"MOUSEPAD", {"--encoding=SHIFT_JIS", "/host/a.stx"}, false, 0},
      {"MOUSEPAD %F", {"--encoding=SHIFT_JIS", "/host/a.stx"}, true, 2},
      {"MOUSEPAD --encoding=EUC-JP %f --line=1", {"--encoding=EUC-JP", "/host/a.stx", "--line=1"}, false, 0},
      {"MYEDIT -n %F", {"-n", "/host/a.stx"}, true, 2},
      {"MYEDIT 100%", {"100%", "/host/a.stx"}, false, 0},
  };
  for (const Case& c : cases) {
    const StartResult plan = Plan(c.editor, "C:\\A.STX", "/host/a.stx");
    Words expected{c.editor[0] == 'M' && c.editor[1] == 'O' ? mousepad.string() : other.string()};
    expected.insert(expected.end(), c.argv.begin(), c.argv.end());
    EXPECT_EQ(plan.command.argv, expected) << c.editor;
    EXPECT_EQ(plan.takesAllFiles, c.takesAllFiles) << c.editor;
    EXPECT_EQ(plan.fileIndex, c.fileIndex) << c.editor;
  }
  if (!StartDisplay()) GTEST_SKIP() << "no X server for the Windows program (Xvfb): its case is not checked";
  const StartResult windows = Plan("NOTEPAD.EXE %F /w", "C:\\A.STX", "/host/a.stx");
  EXPECT_EQ(windows.command.argv, (Words{wine.string(), "C:\\windows\\notepad.exe", "C:\\A.STX", "/w"}));
  EXPECT_FALSE(windows.takesAllFiles);
}

TEST_F(ProgramStart, WineloaderNamesTheLoaderAndWineGetsTheStart) {
  if (!StartDisplay()) GTEST_SKIP() << "no X server for the Windows program (Xvfb)";
  MakeFile("drives/c/tools/ed.exe", "MZ", fs::perms::owner_read);
  testing::RecordingEditor wine(prefix_.dir().path() / "opt" / "wine");
  testing::ScopedEnv loader("WINELOADER", wine.script().string());
  const std::string host = MakeFile("drives/c/mail/a.stx", "x").string();
  const TriedStart result = Start("c:\\tools\\ed -n", "C:\\MAIL\\A.STX", host);
  ASSERT_TRUE(result.started) << StartFailureText(result.failure, result.error);
  const auto runs = wine.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (Words{"C:\\tools\\ed.exe", "-n", "C:\\MAIL\\A.STX"}));
  EXPECT_EQ(runs[0].winePrefix, prefix_.dir().str());
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(10)));
}

// Wine fails at once without a display ("no driver could be loaded") and waits for ever on one that
// never answers: a Windows program's start then fails with its own reason, Wine is never started,
// and a hung display costs the start no more than the deadline. A native program starts as ever.
TEST_F(ProgramStart, AWindowsProgramWithoutADisplayThatAnswersIsAFailedStartAndWineNeverRuns) {
  MakeFile("drives/c/tools/ed.exe", "MZ", fs::perms::owner_read);
  testing::RecordingEditor wine(prefix_.dir().path() / "opt" / "wine");
  testing::ScopedEnv loader("WINELOADER", wine.script().string());
  const std::string host = MakeFile("drives/c/mail/a.stx", "x").string();
  const testing::MuteSocket muteX11 = testing::MuteSocket::X11Display();
  ASSERT_FALSE(muteX11.display().empty());
  const fs::path runtime = prefix_.dir().MakeDir("run");
  const testing::MuteSocket muteWayland = testing::MuteSocket::AtPath(runtime / "mute-0");
  ASSERT_TRUE(muteWayland.listening());
  testing::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.string());
  struct Case {
    const char* what;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
  };
  const Case cases[] = {
      {"nothing named", std::nullopt, std::nullopt},
      {"both empty", "", ""},
      {"a display number no server has", ":6099", std::nullopt},
      {"a socket that never answers", muteX11.display(), std::nullopt},
      {"a Wayland socket that never answers", std::nullopt, "mute-0"},
      {"a Wayland display with no compositor", std::nullopt, "no-compositor-here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScopedEnv display("DISPLAY", c.display);
    testing::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    const auto began = std::chrono::steady_clock::now();
    const TriedStart result = Start("c:\\tools\\ed", "C:\\MAIL\\A.STX", host);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.failure, StartFailure::kNoDisplay);
    EXPECT_EQ(result.pid, -1);
  }
  EXPECT_TRUE(wine.WaitForRuns(0).empty()) << "Wine was started";

  // The native program needs no display.
  testing::RecordingEditor native(driveC_ / "bin" / "ed");
  const TriedStart result = Start("c:\\bin\\ed", "C:\\MAIL\\A.STX", host);
  ASSERT_TRUE(result.started) << StartFailureText(result.failure, result.error);
  EXPECT_EQ(native.WaitForRuns(1).size(), 1u);
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(10)));
}

TEST_F(ProgramStart, FailuresSayWhy) {
  MakeFile("drives/c/bin/garbage",
           "\x7F"
           "not a program\n");
  MakeFile("drives/c/bin/text.txt", "just text", fs::perms::owner_read);
  MakeFile("drives/c/windows/notepad.exe", "MZ", fs::perms::owner_read);
  struct Case {
    const char* editor;
    StartFailure failure;
    int error;
    const char* says;
  };
  const char* const noWine = "a Windows program, and no Wine to run it (install wine, or set WINELOADER)";
  for (const Case& c : {Case{"C:\\BIN\\MISSING.EXE", StartFailure::kNotFound, 0, "program not found"},
                        Case{"", StartFailure::kNotFound, 0, "program not found"},
                        Case{"   ", StartFailure::kNotFound, 0, "program not found"},
                        Case{"C:\\BIN\\TEXT.TXT", StartFailure::kNotAProgram, 0, "not a program"},
                        Case{"notepad.exe", StartFailure::kNoWine, 0, noWine},  // no wine on PATH
                        Case{"C:\\BIN\\GARBAGE", StartFailure::kSystem, ENOEXEC, "Exec format error"}}) {
    const TriedStart result = Start(c.editor, "C:\\A.TXT", "/some/file.txt");
    EXPECT_FALSE(result.started) << c.editor;
    EXPECT_EQ(result.failure, c.failure) << c.editor;
    EXPECT_EQ(result.error, c.error) << c.editor;
    EXPECT_EQ(result.pid, -1) << c.editor;
    EXPECT_EQ(StartFailureText(result.failure, result.error), c.says) << c.editor;
  }
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(10)));
}

// A prefix another user owns is refused, as Wine refuses it: no program planted in it runs (a
// native script named NOTEPAD.EXE in its C:\windows, say), Wine is not started on it, and the
// user's own native programs still start.
TEST_F(ProgramStart, NothingInAPrefixOfAnotherUserRunsAndWineIsNotStartedOnIt) {
  if (::getuid() != 0) GTEST_SKIP() << "giving the prefix to another user needs root";
  const passwd* other = ::getpwnam("daemon");
  if (other == nullptr) GTEST_SKIP() << "no user daemon";
  const fs::path canary = prefix_.dir().path() / "canary";
  const std::string plant = "#!/bin/sh\n: > '" + canary.string() + "'\n";
  MakeFile("drives/c/windows/notepad.exe", plant);
  MakeFile("drives/c/tools/ed", plant);
  MakeFile("path/wine", plant);
  MakeFile("path/gedit", "#!/bin/sh\n");
  const fs::path windowsEditor = MakeFile("host/ed.exe", "MZ", fs::perms::owner_read);
  ASSERT_EQ(::chown(prefix_.dir().path().c_str(), other->pw_uid, other->pw_gid), 0);
  struct Case {
    std::string editor;
    StartFailure failure;
  };
  const Case cases[] = {
      {"notepad.exe", StartFailure::kRefusedPrefix},               // found only in the prefix
      {"C:\\WINDOWS\\NOTEPAD.EXE", StartFailure::kRefusedPrefix},  // a DOS name through its drive map
      {"c:\\tools\\ed", StartFailure::kRefusedPrefix},
      {windowsEditor.string(),
       StartFailure::kRefusedPrefix},  // a Windows program: Wine would refuse the prefix
      {"gedit", StartFailure::kNone},  // a native program of the user's PATH
  };
  for (const Case& c : cases) {
    const TriedStart result = Start(c.editor, "C:\\A.TXT", "/some/file.txt");
    EXPECT_EQ(result.failure, c.failure) << c.editor;
    EXPECT_EQ(result.started, c.failure == StartFailure::kNone) << c.editor;
  }
  testing::GiveTimeToHappen("a planted program's run", std::chrono::milliseconds(300),
                            [&] { return fs::exists(canary); });
  EXPECT_FALSE(fs::exists(canary));
  ::chown(prefix_.dir().path().c_str(), 0, 0);
}

TEST_F(ProgramStart, ArgumentsReachTheEditorAsTheyStandAndNoShellRuns) {
  testing::RecordingEditor editor(driveC_ / "bin" / "editor");
  const fs::path canary = prefix_.dir().path() / "canary";
  const std::vector<std::string> names = {"plain.txt",
                                          "with blanks.txt",
                                          "quote's \"double\".txt",
                                          "semi;colon.txt",
                                          "dollar $HOME $(touch " + canary.string() + ").txt",
                                          "back`touch " + canary.string() + "`.txt",
                                          "-dash.txt",
                                          "star * and ? and \\.txt",
                                          "表.txt"};
  DosNameResolver resolver(map_);
  const EditorStarter starter(resolver, "C:\\BIN\\EDITOR -n \x95\x5C");
  const DetachedSpawner spawner;
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    const std::string file = prefix_.dir().Write("files/" + name, "x").string();
    const TriedStart result = StartWith(starter, spawner, "C:\\IGNORED.TXT", file);
    ASSERT_TRUE(result.started) << name << " errno " << result.error;
    EXPECT_EQ(result.command.argv, (Words{editor.script().string(), "-n", "表", file}));
    EXPECT_GT(result.pid, 0);
    expected.push_back(file);
  }
  const auto runs = editor.WaitForRuns(names.size());
  ASSERT_EQ(runs.size(), names.size());
  std::vector<std::string> got;
  for (const auto& run : runs) {
    ASSERT_EQ(run.args.size(), 3u);
    EXPECT_EQ(run.args[0], "-n");
    EXPECT_EQ(run.args[1], "表");
    EXPECT_EQ(run.winePrefix, "");  // a native program is started as it always was
    got.push_back(run.args[2]);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(fs::exists(canary));
}

TEST_F(ProgramStart, EditorRunsOnItsOwnWithDevNullAsInputOutputAndErrorNoDescriptorOfOursAndNoSignalsHeld) {
  testing::RecordingEditor editor(driveC_ / "bin" / "editor");
  // A descriptor without close-on-exec, as a lock file or a list file might be. (A high number:
  // the script's own listing of its descriptors takes a low one.)
  const int opened = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(opened, 0);
  const int leaked = ::dup2(opened, 57);
  ::close(opened);
  ASSERT_EQ(leaked, 57);
  // Signals blocked and ignored here must not reach the editor so.
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR2, &ignore, &previous);

  const std::string file = prefix_.dir().Write("files/a.txt", "x").string();
  const TriedStart result = Start("C:\\BIN\\EDITOR", "C:\\A.TXT", file);
  ::close(leaked);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::sigaction(SIGUSR2, &previous, nullptr);
  ASSERT_TRUE(result.started) << result.error;
  const auto runs = editor.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, Words{file});
  EXPECT_TRUE(runs[0].stdinIsDevNull);
  // Not our output and error: a `$(ravelko /a)` or a pipe into logger would wait for the editor.
  EXPECT_TRUE(runs[0].stdoutIsDevNull);
  EXPECT_TRUE(runs[0].stderrIsDevNull);
  EXPECT_EQ(std::count(runs[0].fds.begin(), runs[0].fds.end(), leaked), 0);
  EXPECT_NE(runs[0].session, static_cast<long>(::getsid(0)));
  EXPECT_EQ(runs[0].blockedSignals, "0000000000000000");
  // Of the ordinary signals (1-31) none is ignored. (glibc's spawn leaves its own two internal
  // signals, 32 and 33, ignored; a glibc program sets those up afresh.)
  ASSERT_FALSE(runs[0].ignoredSignals.empty());
  EXPECT_EQ(std::stoull(runs[0].ignoredSignals, nullptr, 16) & 0x7FFFFFFFu, 0u) << runs[0].ignoredSignals;
}

TEST_F(ProgramStart, EditorGetsDevNullAsInputOutputAndErrorWhenOurOwnAreClosed) {
  // Started with its standard descriptors closed, the program's own /dev/null would be one of
  // them; it must still reach the editor as all three.
  testing::RecordingEditor editor(driveC_ / "bin" / "editor");
  const std::string file = prefix_.dir().Write("files/a.txt", "x").string();
  int saved[3];
  for (int fd = 0; fd < 3; ++fd) ASSERT_GE(saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10), 0);
  for (int fd = 0; fd < 3; ++fd) ::close(fd);
  TriedStart result;
  {
    DosNameResolver resolver(map_);
    const EditorStarter starter(resolver, "C:\\BIN\\EDITOR");
    const DetachedSpawner spawner;  // made with the three closed: its own /dev/null may be one of them
    result = StartWith(starter, spawner, "C:\\A.TXT", file);
  }
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(saved[fd], fd);
    ::close(saved[fd]);
  }
  ASSERT_TRUE(result.started) << result.error;
  const auto runs = editor.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].stdinIsDevNull);
  EXPECT_TRUE(runs[0].stdoutIsDevNull);
  EXPECT_TRUE(runs[0].stderrIsDevNull);
}

TEST_F(ProgramStart, ProgramsThatEndAtOnceLeaveNoZombie) {
  DosNameResolver resolver(map_);
  const EditorStarter starter(resolver, "/bin/true");
  const DetachedSpawner spawner;
  for (int k = 0; k < 50; ++k) {
    const TriedStart result = StartWith(starter, spawner, "C:\\A.TXT", "/some/file.txt");
    ASSERT_TRUE(result.started) << result.error;
  }
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(10)));
}

// The pids of our process's children (of every thread), from /proc.
std::vector<pid_t> ChildrenOfOurs() {
  std::vector<pid_t> children;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t pid; list >> pid;) children.push_back(pid);
  }
  return children;
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Editors left open hold nothing of ours: not a descriptor each (under `ulimit -n 64`, 100 of them
// would leave none for the settings' write), nor a thread, nor a place among our children.
TEST_F(ProgramStart, HundredEditorsLeftOpenUnderALimitOf64DescriptorsHoldNoneOfOursAndAreNotOurChildren) {
  constexpr int kEditors = 100;
  const fs::path pids = prefix_.dir().MakeDir("pids");
  MakeFile("drives/c/bin/stay", "#!/bin/sh\n: > '" + pids.string() + "'/$$\nexec sleep 120\n");
  const std::string file = prefix_.dir().Write("files/a.txt", "x").string();
  // In a child process of its own, so that the limit and the editors go with it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(10);
    DosNameResolver resolver(map_);
    const EditorStarter starter(resolver, "C:\\BIN\\STAY");
    const DetachedSpawner spawner;
    const std::size_t before = OpenDescriptors();
    const std::size_t threads = static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
    std::vector<pid_t> started;
    for (int k = 0; k < kEditors; ++k) {
      const TriedStart result = StartWith(starter, spawner, "C:\\A.TXT", file);
      if (!result.started) ::_exit(11);
      started.push_back(result.pid);
    }
    if (OpenDescriptors() != before) ::_exit(12);
    if (static_cast<std::size_t>(
            std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator())) != threads)
      ::_exit(13);
    for (pid_t pid : ChildrenOfOurs())
      if (std::find(started.begin(), started.end(), pid) != started.end()) ::_exit(14);
    // The limit's room is all there for what comes next (the settings' write, say).
    std::vector<int> opened;
    for (std::size_t k = before; k < 64; ++k) opened.push_back(::open("/dev/null", O_RDONLY));
    if (std::count(opened.begin(), opened.end(), -1) != 0) ::_exit(15);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The editors go on after the child that started them; end them here.
  std::vector<fs::path> recorded;
  testing::WaitUntil(
      [&] {
        recorded.assign(fs::directory_iterator(pids), fs::directory_iterator());
        return recorded.size() >= kEditors;
      },
      std::chrono::seconds(30));
  for (const fs::path& pid : recorded) ::kill(std::stoi(pid.filename().string()), SIGKILL);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: no limit, 11: a start failed, 12: a descriptor kept, 13: a thread "
         "kept, 14: an editor is our child, 15: the limit's room was used";
  EXPECT_EQ(recorded.size(), static_cast<std::size_t>(kEditors));
}

// Starts from several threads at once, of a program that ends at once: programs end while others
// are being started, each start sharing our memory until its exec. A start that lost track of its
// starter would leave it a zombie.
TEST(DetachedStarts, ParallelStartsOfProgramsThatEndAtOnceLeaveNoZombie) {
  constexpr int kThreads = 6;
  constexpr int kStartsEach = 250;
  const StartCommand command = NativeStartCommand("/bin/true", {}, "/some/file.txt");
  std::vector<std::thread> threads;
  std::vector<int> failed(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&command, &failed, t] {
      const DetachedSpawner spawner;
      for (int k = 0; k < kStartsEach; ++k)
        failed[static_cast<std::size_t>(t)] += !spawner.Spawn(command).ok();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::count(failed.begin(), failed.end(), 0), kThreads);
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(20)));
}

// A batch is started in its order by one starter: each command gets its own outcome (a failure in
// the middle stops none after it), and every program started runs in a session of its own, is not
// our child, and leaves no zombie.
TEST(DetachedStarts, ABatchGivesEachCommandItsOwnOutcomeAndLeavesNothingOfOurs) {
  testing::TempDir dir;
  const fs::path notAProgram = dir.Write("plain.txt", "x");
  const fs::path marks = dir.MakeDir("marks");
  // Each records its session id (field 6 of its stat) under its pid, written whole by a rename.
  const fs::path stay =
      dir.Write("stay.sh", "#!/bin/sh\ncut -d' ' -f6 /proc/$$/stat > '" + dir.str() + "'/$$ && mv '" +
                               dir.str() + "'/$$ '" + marks.string() + "'/$$\nexec sleep 60\n");
  fs::permissions(stay, fs::perms(0755));
  struct Case {
    std::string program;
    int error;  // 0: started
  };
  const Case cases[] = {
      {stay.string(), 0}, {"/nonexistent/editor", ENOENT},
      {stay.string(), 0}, {notAProgram.string(), EACCES},
      {"/bin/true", 0},   {stay.string(), 0},
  };
  std::vector<StartCommand> commands;
  for (const Case& c : cases) commands.push_back(NativeStartCommand(c.program, {}, "/some/file.txt"));
  const DetachedSpawner spawner;
  const std::vector<Result<pid_t>> pids = spawner.SpawnAll(commands);
  ASSERT_EQ(pids.size(), std::size(cases));
  std::vector<pid_t> staying;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    SCOPED_TRACE(cases[i].program);
    if (cases[i].error == 0) {
      ASSERT_TRUE(pids[i].ok()) << pids[i].error();
      EXPECT_GT(*pids[i], 0);
      if (cases[i].program == stay.string()) staying.push_back(*pids[i]);
    } else {
      EXPECT_FALSE(pids[i].ok());
      EXPECT_EQ(pids[i].error(), cases[i].error);
    }
  }
  auto recorded = [&] {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(marks), fs::directory_iterator()));
  };
  testing::WaitUntil([&] { return recorded() >= staying.size(); }, std::chrono::seconds(30),
                     std::chrono::milliseconds(10));
  const std::vector<pid_t> children = ChildrenOfOurs();
  for (pid_t pid : staying) {
    EXPECT_EQ(std::find(children.begin(), children.end(), pid), children.end()) << pid << " is our child";
    std::ifstream mark(marks / std::to_string(pid));
    const std::string sid((std::istreambuf_iterator<char>(mark)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sid, std::to_string(pid) + "\n") << "not in a session of its own";
    ::kill(pid, SIGKILL);
  }
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(10)));
  EXPECT_TRUE(spawner.SpawnAll({}).empty());
}

}  // namespace
}  // namespace ravelko
