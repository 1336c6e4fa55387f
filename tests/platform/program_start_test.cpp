/*
 * Checks how an editor command and a file name become a started process, and what that process
 * inherits. The choice of locale and the building of command lines are tested on plain values; the
 * other tests work on files in a temporary Wine prefix or spawn real programs. Plan yields only
 * the command, while Start also runs it, and a recording script then reports the arguments,
 * descriptors and signals it was given. Editors run detached, so a test waits for their records,
 * and polls /proc to see that ended children were reaped. Environment, descriptors and signal
 * state belong to the whole process, so a test that changes them has to put them back.
 */
#include "platform/program_start.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/japanese_locale.h"
#include "tests/support/recording_editor.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
using Words = std::vector<std::string>;
using Variables = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

// Pure rules ---------------------------------------------------------------------------------

struct LocaleCase {
  const char* name;
  // In the three inputs nullptr means the variable is unset, which is a separate case from an
  // empty string.
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  // The variables expected to be added for Wine; empty means the environment already gives a UTF-8
  // character type.
  Variables set;
};

class LocaleTable : public ::testing::TestWithParam<LocaleCase> {};

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides. If it is not UTF-8,
// the override must go where it takes effect: with LC_ALL=C a new LC_CTYPE would be outranked, so
// LC_ALL itself is replaced; otherwise LC_CTYPE is enough, as it outranks LANG.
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
  // Wine gets the program by its DOS name as the first argument after the loader, then the
  // editor's own arguments, then the document. WINEPREFIX stands ahead of the locale variables
  // passed in.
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
    // Entries of /proc that are not processes, and processes that end during the scan, have no
    // readable status; the loop below then reads nothing and the entry is passed over.
    std::ifstream status(entry.path() / "status");
    std::string line, state;
    bool ours = false;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0) state = line;
      // The value starts after the tab: "PPid:\t123" gives "123". The whole number is compared, so
      // parent 1234 does not pass for 123.
      if (line.rfind("PPid:", 0) == 0) ours = line.substr(line.find_first_not_of(" \t", 5)) == self;
    }
    if (ours && state.find('Z') != std::string::npos) return true;
  }
  return false;
}

// Reaping goes on beside the test, so a zombie seen once is no failure yet. Only one still found
// after the limit gives false.
bool NoZombieWithin(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (HasZombieChild()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class ProgramStart : public ::testing::Test {
 protected:
  // PATH names a folder that exists only if a test writes into it, and WINELOADER is unset, so a
  // Wine installed on the machine is not picked up through either of them.
  ProgramStart()
      : driveC_(prefix_.MapDrive('c')),
        map_(prefix_.dosdevices().string()),
        home_("HOME", prefix_.dir().str()),
        path_("PATH", (prefix_.dir().path() / "path").string()),
        loader_("WINELOADER", std::nullopt),
        cache_("XDG_CACHE_HOME", (prefix_.dir().path() / "cache").string()) {}

  // The mode is set after the content, since a file that is already read-only could not be
  // written. By default the file is executable; Windows programs are made with owner_read, so that
  // they are not executable for the host.
  fs::path MakeFile(const fs::path& relative, const std::string& content,
                    fs::perms mode = fs::perms::owner_all) {
    const fs::path path = prefix_.dir().Write(relative, content);
    fs::permissions(path, mode);
    return path;
  }

  // Resolver and starter live only for this call, so each start looks at the prefix afresh. The
  // document is passed under both names, and the kind of editor decides which one is used.
  StartResult Start(std::string_view editor, std::string_view dos, const std::string& host) {
    DosNameResolver resolver(map_);
    return EditorStarter(resolver, editor).Start(dos, host);
  }
  StartResult Plan(std::string_view editor, std::string_view dos, const std::string& host) {
    DosNameResolver resolver(map_);
    return EditorStarter(resolver, editor).Plan(dos, host);
  }

  // Must stay the first member: the initialisers of the others take their paths from it, and
  // members are initialised in the order of declaration.
  testing::TempPrefix prefix_;
  fs::path driveC_;
  DriveMap map_;
  testing::ScopedEnv home_;
  testing::ScopedEnv path_;
  testing::ScopedEnv loader_;
  testing::ScopedEnv cache_;  // a Japanese locale built for a Windows program lands here
};

// LOCPATH for a Japanese locale built once for this test program, so that LANG=ja_JP.UTF-8 loads
// whichever locales the machine has generated; nullopt where none can be built (nor then for a
// start).
std::optional<std::string> JapaneseLocPath() {
  // The folder is declared before the locale built in it, so it exists when the build runs. Being
  // static, both last until the program ends, and later calls give the same path.
  static const testing::TempDir folder;
  static const BuiltLocale built = CachedJapaneseLocale(folder.str() + "/locale");
  return built.folder.empty() ? std::nullopt : std::optional<std::string>(built.folder);
}

TEST_F(ProgramStart, WindowsProgramRunsThroughWineWithTheDosNameAndThePrefix) {
  MakeFile("drives/c/windows/notepad.exe", "MZ\x90", fs::perms::owner_read);
  const fs::path wine = MakeFile("path/wine", "#!/bin/sh\n");
  testing::ScopedEnv locpath("LOCPATH", JapaneseLocPath());
  testing::ScopedEnv lang("LANG", "ja_JP.UTF-8");
  testing::ScopedEnv all("LC_ALL", std::nullopt);
  testing::ScopedEnv ctype("LC_CTYPE", std::nullopt);
  // The s suffix keeps the bytes after the NUL in the string; the name must end at the NUL, so
  // GONE does not reach the command. The second byte of \x95\x5C equals a backslash but belongs to
  // 表 in code page 932, so it must not be taken as a separator.
  const StartResult plan = Plan("NOTEPAD.EXE /w", "C:\\MAIL\\\x95\x5C.TXT\0GONE"s, "/host/ignored");
  EXPECT_EQ(plan.failure, StartFailure::kNone);
  EXPECT_EQ(plan.command.argv, (Words{wine.string(), "C:\\windows\\notepad.exe", "/w", "C:\\MAIL\\表.TXT"}));
  // LANG already names a UTF-8 locale, so no locale variable is added.
  EXPECT_EQ(plan.command.environment, (Variables{{"WINEPREFIX", prefix_.dir().str()}}));
}

TEST_F(ProgramStart, WineloaderNamesTheLoaderAndWineGetsTheStart) {
  MakeFile("drives/c/tools/ed.exe", "MZ", fs::perms::owner_read);
  // The script lies outside PATH, so a recorded run shows that WINELOADER was followed.
  testing::RecordingEditor wine(prefix_.dir().path() / "opt" / "wine");
  testing::ScopedEnv loader("WINELOADER", wine.script().string());
  const std::string host = MakeFile("drives/c/mail/a.stx", "x").string();
  // The editor is named without its extension and with a small drive letter; Wine is expected to
  // get C:\tools\ed.exe. The document exists on the host too, yet goes over by its DOS name.
  const StartResult result = Start("c:\\tools\\ed -n", "C:\\MAIL\\A.STX", host);
  ASSERT_TRUE(result.started) << StartFailureText(result.failure, result.error);
  const auto runs = wine.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (Words{"C:\\tools\\ed.exe", "-n", "C:\\MAIL\\A.STX"}));
  EXPECT_EQ(runs[0].winePrefix, prefix_.dir().str());
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(10)));
}

TEST_F(ProgramStart, FailuresSayWhy) {
  // Executable by its mode but in no format the kernel knows, so the refusal comes only from the
  // exec itself, as ENOEXEC.
  MakeFile("drives/c/bin/garbage",
           "\x7F"
           "not a program\n");
  MakeFile("drives/c/bin/text.txt", "just text", fs::perms::owner_read);
  MakeFile("drives/c/windows/notepad.exe", "MZ", fs::perms::owner_read);
  struct Case {
    const char* editor;
    StartFailure failure;
    int error;
  };
  for (const Case& c :
       {Case{"C:\\BIN\\MISSING.EXE", StartFailure::kNotFound, 0}, Case{"", StartFailure::kNotFound, 0},
        Case{"   ", StartFailure::kNotFound, 0}, Case{"C:\\BIN\\TEXT.TXT", StartFailure::kNotAProgram, 0},
        Case{"notepad.exe", StartFailure::kNoWine, 0},  // no wine on PATH
        Case{"C:\\BIN\\GARBAGE", StartFailure::kSystem, ENOEXEC}}) {
    const StartResult result = Start(c.editor, "C:\\A.TXT", "/some/file.txt");
    EXPECT_FALSE(result.started) << c.editor;
    EXPECT_EQ(result.failure, c.failure) << c.editor;
    EXPECT_EQ(result.error, c.error) << c.editor;
    EXPECT_EQ(result.pid, -1) << c.editor;
    EXPECT_FALSE(StartFailureText(result.failure, result.error).empty());
  }
  // The start that fails at exec may have made a child already, and that one must be reaped too.
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(10)));
}

TEST_F(ProgramStart, ArgumentsReachTheEditorAsTheyStandAndNoShellRuns) {
  testing::RecordingEditor editor(driveC_ / "bin" / "editor");
  const fs::path canary = prefix_.dir().path() / "canary";
  // Names that a shell would split, expand or run. The canary's path has slashes, so two of these
  // names become nested folders below files/.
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
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    const std::string file = prefix_.dir().Write("files/" + name, "x").string();
    const StartResult result = starter.Start("C:\\IGNORED.TXT", file);
    ASSERT_TRUE(result.started) << name << " errno " << result.error;
    EXPECT_EQ(result.command.argv, (Words{editor.script().string(), "-n", "表", file}));
    EXPECT_GT(result.pid, 0);
    expected.push_back(file);
  }
  // The editors run side by side and may record in any order, so both lists are sorted before they
  // are compared.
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

TEST_F(ProgramStart, EditorRunsOnItsOwnWithDevNullAsInputNoDescriptorOfOursAndNoSignalsHeld) {
  testing::RecordingEditor editor(driveC_ / "bin" / "editor");
  // A descriptor without close-on-exec, as a lock file or a list file might be. (A high number:
  // the script's own listing of its descriptors takes a low one.)
  const int opened = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(opened, 0);
  // dup2 leaves the close-on-exec flag clear on the copy, so descriptor 57 would pass through an
  // exec unless it is closed on the way.
  const int leaked = ::dup2(opened, 57);
  ::close(opened);
  ASSERT_EQ(leaked, 57);
  // Signals blocked and ignored here must not reach the editor so.
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  // A blocked mask and ignored signals both survive an exec, so the editor would inherit them if
  // the start did not reset them.
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR2, &ignore, &previous);

  const std::string file = prefix_.dir().Write("files/a.txt", "x").string();
  // The result is only kept here and asserted after the signal state is restored, because a
  // failing ASSERT leaves the test at once.
  const StartResult result = Start("C:\\BIN\\EDITOR", "C:\\A.TXT", file);
  ::close(leaked);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::sigaction(SIGUSR2, &previous, nullptr);
  ASSERT_TRUE(result.started) << result.error;
  const auto runs = editor.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, Words{file});
  EXPECT_TRUE(runs[0].stdinIsDevNull);
  EXPECT_EQ(std::count(runs[0].fds.begin(), runs[0].fds.end(), leaked), 0);
  // A session of its own keeps the editor apart from our terminal's hangup and job control.
  EXPECT_NE(runs[0].session, static_cast<long>(::getsid(0)));
  EXPECT_EQ(runs[0].blockedSignals, "0000000000000000");
  // Of the ordinary signals (1-31) none is ignored. (glibc's spawn leaves its own two internal
  // signals, 32 and 33, ignored; a glibc program sets those up afresh.)
  ASSERT_FALSE(runs[0].ignoredSignals.empty());
  // Signal n is bit n-1 of the hexadecimal mask. Signals 32 and 33 alone give 0x180000000, and the
  // mask 0x7FFFFFFF brings that to 0.
  EXPECT_EQ(std::stoull(runs[0].ignoredSignals, nullptr, 16) & 0x7FFFFFFFu, 0u) << runs[0].ignoredSignals;
}

TEST_F(ProgramStart, EditorGetsDevNullAsInputWhenOurOwnInputIsClosed) {
  // Started with its standard input closed, the program's own /dev/null is descriptor 0; it must
  // still reach the editor as its input.
  testing::RecordingEditor editor(driveC_ / "bin" / "editor");
  const std::string file = prefix_.dir().Write("files/a.txt", "x").string();
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ::close(STDIN_FILENO);
  // An open takes the lowest free number, here 0. Moving a descriptor onto its own number with
  // dup2 changes nothing, so a close-on-exec flag on it would stay and the editor would have no
  // input.
  const StartResult result = Start("C:\\BIN\\EDITOR", "C:\\A.TXT", file);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ASSERT_TRUE(result.started) << result.error;
  const auto runs = editor.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].stdinIsDevNull);
}

TEST_F(ProgramStart, ProgramsThatEndAtOnceLeaveNoZombie) {
  DosNameResolver resolver(map_);
  const EditorStarter starter(resolver, "/bin/true");
  for (int k = 0; k < 50; ++k) {
    // The document need not exist, as /bin/true ignores its arguments.
    const StartResult result = starter.Start("C:\\A.TXT", "/some/file.txt");
    ASSERT_TRUE(result.started) << result.error;
  }
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(10)));
}

// Starts from several threads at once, of a program that ends at once: children end and are
// reaped while others are being started, each of which holds copies of our process descriptors
// until its exec. A reaper that lost track of one child would leave it a zombie.
TEST(ChildReaper, ParallelStartsOfProgramsThatEndAtOnceLeaveNoZombie) {
  constexpr int kThreads = 6;
  constexpr int kStartsEach = 250;
  const StartCommand command = NativeStartCommand("/bin/true", {}, "/some/file.txt");
  std::vector<std::thread> threads;
  // One slot for each thread, sized before they start, so the threads count their failures without
  // a lock.
  std::vector<int> failed(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&command, &failed, t] {
      // Each thread has its own spawner, so children of several spawners end at the same time, 6 ×
      // 250 = 1500 in all.
      const DetachedSpawner spawner;
      for (int k = 0; k < kStartsEach; ++k) failed[static_cast<std::size_t>(t)] += spawner.Spawn(command) < 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Counts the threads without a failed start, so all 6 slots must be 0. The slots are read only
  // after the joins.
  EXPECT_EQ(std::count(failed.begin(), failed.end(), 0), kThreads);
  EXPECT_TRUE(NoZombieWithin(std::chrono::seconds(20)));
}

}  // namespace
}  // namespace ravelko
