// The call-up on real files: a temporary drive map, a to-do list, a recording editor script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "callup/call_up.h"
#include "callup/call_up_plan.h"
#include "callup/host/host_call_up_services.h"
#include "platform/names/dos_file.h"
#include "platform/places/platform_error.h"
#include "tests/app/xvfb_server.h"
#include "tests/support/recording_editor.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "text/cp932_bytes.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

class HostCallUp : public ::testing::Test {
 protected:
  HostCallUp()
      : driveC_(prefix_.MapDrive('c')),
        map_(prefix_.dosdevices().string()),
        home_("HOME", prefix_.dir().str()),
        wine_("WINEPREFIX", prefix_.dir().str()),
        editor_(driveC_ / "bin" / "editor") {}

  fs::path WriteList(const std::string& bytes) {
    return prefix_.dir().Write("drives/c/log/todolst2.dat", bytes);
  }
  fs::path WriteFile(const std::string& relative) {
    return prefix_.dir().Write("drives/c/" + relative, "text");
  }

  // Runs one call-up and returns the file each editor run was given, sorted.
  std::vector<std::string> RunAndCollect(std::size_t expectedRuns, bool includeHeld = false,
                                         std::string_view editor = "C:\\BIN\\EDITOR") {
    HostCallUpServices services(map_);
    CallUp("C:\\LOG", editor, includeHeld, services);
    std::vector<std::string> files;
    for (const auto& run : editor_.WaitForRuns(expectedRuns)) {
      EXPECT_EQ(run.args.size(), 1u);
      if (!run.args.empty()) files.push_back(run.args.back());
    }
    return files;
  }

  int ErrorCodeOf(std::string_view logDirectory) {
    HostCallUpServices services(map_);
    try {
      CallUp(logDirectory, "C:\\BIN\\EDITOR", false, services);
    } catch (const DosIoError& error) {
      return CodeOf(error.code());
    }
    return 0;
  }

  testing::TempPrefix prefix_;
  fs::path driveC_;
  DriveMap map_;
  testing::ScopedEnv home_;
  testing::ScopedEnv wine_;
  testing::RecordingEditor editor_;
};

std::span<const unsigned char> ListBytes(const std::string& list) {
  return {reinterpret_cast<const unsigned char*>(list.data()), list.size()};
}

// The host's list read and existence test, with the starts recorded instead of made.
class RecordedStarts : public HostCallUpServices {
 public:
  using HostCallUpServices::HostCallUpServices;
  // A native editor's start ends with the file's host path. A call-up makes its starts in one batch.
  std::vector<StartOutcome> StartAll(const std::vector<StartResult>& plans) override {
    for (const StartResult& plan : plans) started.push_back(plan.command.argv.back());
    return std::vector<StartOutcome>(plans.size());
  }
  std::vector<std::string> started;
};

// A writer process rewriting a file as Bolvane does, truncating it and writing it anew in two
// writes, again and again until the test ends. The truncation and the writes follow each other at
// once (a fork of ours, no program to load between them), so the list is caught between two of
// its writes as it is with a real writer, however busy the machine.
class RewritingWriter {
 public:
  RewritingWriter(const fs::path& source, const fs::path& target) {
    std::ifstream in(source, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = target.string();
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ != 0) return;
    // Only system calls from here on: the child of a test process, which ends with the test.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    // Where it may (as root), the writer runs before the machine's other work, so that a busy
    // machine cannot hold it between the truncation and the writes for longer than any writer of
    // a list this size takes; the list is still caught between two of its writes.
    const sched_param realTime{1};
    if (::sched_setscheduler(0, SCHED_FIFO, &realTime) != 0) ::setpriority(PRIO_PROCESS, 0, -10);
    const std::size_t half = content.size() / 2;
    const timespec pause{0, 50 * 1000 * 1000};
    for (;;) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd >= 0) {
        [[maybe_unused]] ssize_t ignored = ::write(fd, content.data(), half);
        ignored = ::write(fd, content.data() + half, content.size() - half);
        ::close(fd);
      }
      ::nanosleep(&pause, nullptr);
    }
  }
  ~RewritingWriter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  RewritingWriter(const RewritingWriter&) = delete;
  RewritingWriter& operator=(const RewritingWriter&) = delete;
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

TEST_F(HostCallUp, TwoHundredCallUpsBesideAWriterRewritingTheListEachGetTheWholeList) {
  // 40 files in a list of a few dozen KiB, so that a rewrite can be caught empty or half-written.
  std::string list;
  std::vector<std::string> expected;
  for (int k = 0; k < 40; ++k) {
    const std::string name = "F" + std::to_string(k) + ".TXT";
    expected.push_back(WriteFile("mail/" + cp932::AsciiLower(name)).string());
    list += std::string(1000, 'x') + " C:\\MAIL\\" + name + '\0';
  }
  const fs::path source = prefix_.dir().Write("source.dat", list);
  const fs::path target = WriteList(list);
  const RewritingWriter writer(source, target);
  ASSERT_TRUE(writer.running());
  int errors = 0, wrong = 0;
  for (int run = 0; run < 200; ++run) {
    // Spread over many rewrites.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    RecordedStarts services(map_);
    try {
      CallUp("C:\\LOG", "C:\\BIN\\EDITOR", false, services);
    } catch (const PlatformError&) {
      ++errors;
      continue;
    }
    wrong += services.started != expected;
  }
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(wrong, 0);
}

TEST_F(HostCallUp, APathNearTheOldLimitStillStartsTheEditorTheUserNamed) {
  // 22 + 1 + 247 bytes: longer than the old 255-byte command line, whose cut would have made
  // C:\PROG (a program of its own here) the editor.
  prefix_.dir().Write("drives/c/prog", "#!/bin/sh\nexit 0\n");
  fs::permissions(driveC_ / "prog", fs::perms::owner_all);
  testing::RecordingEditor named(driveC_ / "programs" / "editor.exe");
  const std::string name(238, 'p');
  const fs::path file = WriteFile("send/" + name + ".txt");
  WriteList("C:\\SEND\\" + cp932::AsciiUpper(name) + ".TXT" + '\0');
  HostCallUpServices services(map_);
  CallUp("C:\\LOG", "C:\\PROGRAMS\\EDITOR.EXE", false, services);
  const auto runs = named.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{file.string()}));
}

TEST_F(HostCallUp, StartsTheEditorOnEachExistingFileWithItsHostPath) {
  const fs::path a = WriteFile("mail/a.stx");
  const fs::path b = WriteFile("mail/Board/b.txt");
  const fs::path held = WriteFile("mail/held.txt");
  const fs::path odd = WriteFile("mail/semi;$(touch x) `y` 'q'.txt");
  WriteList(
      "\x01\x02 C:\\MAIL\\A.STX\0 pad C:\\MAIL\\A.STX\0 C:\\MAIL\\BOARD\\B.TXT\0"
      "C:\\MAIL\\HELD.TXT\x02 C:\\MAIL\\MISSING.TXT\0 C:\\MAIL\\SEMI;$(TOUCH X) `Y` 'Q'.TXT\0"s);
  std::vector<std::string> expected = {a.string(), b.string(), odd.string()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(RunAndCollect(3), expected);
  EXPECT_FALSE(fs::exists(driveC_ / "log" / "x"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

TEST_F(HostCallUp, AWindowsEditorsStartBuildsTheJapaneseLocaleItsPlanNamed) {
  if (!fs::exists("/usr/share/i18n/locales/ja_JP") || !fs::exists("/usr/bin/localedef"))
    GTEST_SKIP() << "localedef or the locale sources (package locales) are missing";
  if (!testing::XvfbServer::Available()) GTEST_SKIP() << "no X server for the Windows editor (Xvfb)";
  const testing::XvfbServer server;  // a Windows editor starts only with a display that answers
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const testing::ScopedEnv display("DISPLAY", server.display());
  const testing::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  prefix_.dir().Write("drives/c/windows/notepad.exe", "MZ");
  testing::RecordingEditor wine(prefix_.dir().path() / "opt" / "wine");
  const testing::ScopedEnv loader("WINELOADER", wine.script().string());
  const fs::path cache = prefix_.dir().path() / "cache";
  const testing::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.string());
  const testing::ScopedEnv path("PATH", "/usr/bin:/bin");
  const testing::ScopedEnv all("LC_ALL", std::nullopt);
  const testing::ScopedEnv ctype("LC_CTYPE", std::nullopt);
  const testing::ScopedEnv lang("LANG", "C");
  // No Japanese locale of the system loads, whichever ones the machine has generated.
  const testing::ScopedEnv locpath("LOCPATH", prefix_.dir().MakeDir("no-locales").string());
  WriteFile("mail/a.stx");
  const std::string list = "C:\\MAIL\\A.STX\0"s;
  WriteList(list);

  HostCallUpServices services(map_);
  const std::vector<PlannedStart> plan = PlanCallUp(ListBytes(list), false, "NOTEPAD.EXE", services);
  ASSERT_EQ(plan.size(), 1u);
  ASSERT_EQ(plan[0].step, PlanStep::kStart);
  const auto& variables = plan[0].plan.command.environment;
  const auto planned = std::find_if(variables.begin(), variables.end(),
                                    [](const auto& variable) { return variable.first == "LOCPATH"; });
  ASSERT_NE(planned, variables.end());
  EXPECT_FALSE(fs::exists(cache)) << "the plan built the locale";

  CallUp("C:\\LOG", "NOTEPAD.EXE", false, services);
  const auto runs = wine.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].lcAll, "ja_JP.UTF-8");
  EXPECT_EQ(runs[0].locPath, planned->second);
  EXPECT_TRUE(fs::is_regular_file(fs::path(runs[0].locPath) / "ja_JP.UTF-8" / "LC_CTYPE"));
}

TEST_F(HostCallUp, HeldEntriesWhenIncluded) {
  const fs::path held = WriteFile("mail/held.txt");
  WriteList("C:\\MAIL\\HELD.TXT\x02"s);
  EXPECT_EQ(RunAndCollect(1, true), std::vector<std::string>{held.string()});
}

TEST_F(HostCallUp, SymlinkedFilesCountAsWhatTheyPointTo) {
  const fs::path target = WriteFile("real/target.txt");
  fs::create_directories(driveC_ / "mail");
  fs::create_symlink(target, driveC_ / "mail" / "link.txt");
  fs::create_symlink(driveC_ / "mail" / "nowhere.txt", driveC_ / "mail" / "dangling.txt");
  fs::create_symlink(driveC_ / "mail" / "loop.txt", driveC_ / "mail" / "loop.txt");
  WriteList("C:\\MAIL\\DANGLING.TXT\0C:\\MAIL\\LOOP.TXT\0C:\\MAIL\\LINK.TXT\0"s);
  const auto files = RunAndCollect(1);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(fs::canonical(files[0]), fs::canonical(target));
}

TEST_F(HostCallUp, FoldersAndHiddenFilesAreNoFiles) {
  fs::create_directories(driveC_ / "mail" / "dir.txt");
  WriteFile("mail/.hidden.txt");
  WriteList("C:\\MAIL\\DIR.TXT\0C:\\MAIL\\.HIDDEN.TXT\0"s);
  EXPECT_TRUE(RunAndCollect(0).empty());
}

TEST_F(HostCallUp, MissingEditorStartsNothingAndRaisesNothing) {
  WriteFile("mail/a.txt");
  WriteList("C:\\MAIL\\A.TXT\0"s);
  HostCallUpServices services(map_);
  EXPECT_NO_THROW(CallUp("C:\\LOG", "C:\\BIN\\NOSUCH.EXE", false, services));
  EXPECT_NO_THROW(CallUp("C:\\LOG", "", false, services));
  EXPECT_NO_THROW(CallUp("C:\\LOG", "C:\\BIN\\EDITOR;true", false, services));  // one word, no program
  EXPECT_TRUE(fs::exists(driveC_ / "mail" / "a.txt"));
  EXPECT_TRUE(editor_.WaitForRuns(0).empty());
}

TEST_F(HostCallUp, ListErrorsCarryTheirDosCodes) {
  EXPECT_EQ(ErrorCodeOf("C:\\LOG"), 3);  // no such folder
  prefix_.dir().MakeDir("drives/c/log");
  EXPECT_EQ(ErrorCodeOf("C:\\LOG"), 2);   // no such file
  EXPECT_EQ(ErrorCodeOf("Q:\\LOG"), 15);  // a drive the map lacks
  WriteList("");
  EXPECT_EQ(ErrorCodeOf("C:\\LOG\\"), 100);  // empty list
  fs::remove(driveC_ / "log" / "todolst2.dat");
  fs::create_directory(driveC_ / "log" / "todolst2.dat");
  EXPECT_EQ(ErrorCodeOf("C:\\LOG"), 5);  // a folder as the list
  EXPECT_TRUE(editor_.WaitForRuns(0).empty());
}

// A log directory named by its host path is read as that host file, whatever drive the working
// folder is on (here C:, where '\\...\\Log' would be a folder of drive C:), and the editor named by
// its host path starts as it is spelt.
TEST_F(HostCallUp, HostPathLogDirectoryAndEditorAreHostFiles) {
  const fs::path a = WriteFile("mail/a.stx");
  const fs::path logs = prefix_.dir().MakeDir("Host Logs/Log");
  prefix_.dir().Write("Host Logs/Log/todolst2.dat", "C:\\MAIL\\A.STX\0"s);
  testing::RecordingEditor mixed(prefix_.dir().path() / "Host Bin" / "MyEd");
  const fs::path before = fs::current_path();
  fs::current_path(driveC_);
  HostCallUpServices services(map_);
  const CallUpReport report = CallUp(
      logs.string(), "\"" + (prefix_.dir().path() / "Host Bin" / "MyEd").string() + "\"", false, services);
  fs::current_path(before);
  EXPECT_EQ(report.started, 1u);
  EXPECT_TRUE(report.failedStarts.empty());
  const auto runs = mixed.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{a.string()}));
  EXPECT_EQ(ErrorCodeOf((logs / "Gone").string()), 3) << "a missing host folder";
  EXPECT_EQ(ErrorCodeOf(logs.parent_path().string()), 2) << "a host folder without the list";
}

TEST_F(HostCallUp, SymlinkedListsThatLeadNowhere) {
  fs::create_directories(driveC_ / "log");
  fs::create_symlink(driveC_ / "log" / "gone.dat", driveC_ / "log" / "todolst2.dat");
  EXPECT_NE(ErrorCodeOf("C:\\LOG"), 0);
  fs::remove(driveC_ / "log" / "todolst2.dat");
  fs::create_symlink(driveC_ / "log" / "todolst2.dat", driveC_ / "log" / "todolst2.dat");
  EXPECT_NE(ErrorCodeOf("C:\\LOG"), 0);
}

TEST_F(HostCallUp, UnreadableListIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  const fs::path list = WriteList("C:\\A.TXT\0"s);
  fs::permissions(list, fs::perms::none);
  EXPECT_EQ(ErrorCodeOf("C:\\LOG"), 5);
}

TEST_F(HostCallUp, OversizedListIsOutOfMemoryBeforeAnythingStarts) {
  WriteFile("mail/a.txt");
  const fs::path list = WriteList("C:\\MAIL\\A.TXT\0"s);
  fs::resize_file(list, kMaxWholeFileBytes + 1);  // sparse: the entry stands at the start
  HostCallUpServices services(map_);
  EXPECT_THROW(CallUp("C:\\LOG", "C:\\BIN\\EDITOR", false, services), OutOfMemoryError);
  EXPECT_TRUE(editor_.WaitForRuns(0).empty());
}

TEST_F(HostCallUp, GarbageListsAreScannedWithoutHarm) {
  WriteFile("a.txt");
  std::mt19937 rng(7);
  std::string garbage(1 << 16, '\0');
  for (char& c : garbage) c = static_cast<char>(rng());
  for (const std::string& list : {garbage, "C:\\A.TXT\0\x81"s, "\x81"s, "C:\\A.TXT\0C:\\A.TX"s}) {
    WriteList(list);
    HostCallUpServices services(map_);
    EXPECT_NO_THROW(CallUp("C:\\LOG", "C:\\BIN\\EDITOR", true, services));
  }
  // The last two lists name C:\A.TXT once each: two runs, nothing else.
  EXPECT_EQ(editor_.WaitForRuns(2).size(), 2u);
}

}  // namespace
}  // namespace ravelko
