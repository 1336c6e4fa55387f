// The real ravelko program, started as a user would start it from a terminal or cron, without a
// display: "/a" runs one call-up and closes; a second copy ends at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile.h"
#include "platform/single_instance.h"
#include "tests/window/program/program_runner.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ravelko::testing::ProgramRun;
using ravelko::testing::ProgramSandbox;
using ravelko::testing::ReadText;
using ravelko::testing::StartGate;

constexpr char kProgramBinary[] = RAVELKO_PROGRAM;
constexpr char kListFile[] = "comm/log/todolst2.dat";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// The editors run on their own after the program has ended: wait until `count` starts are
// recorded (the limit only guards against a hang).
std::vector<std::string> WaitForRecord(const fs::path& record, std::size_t count) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<std::string> lines;
  while ((lines = Lines(ReadText(record))).size() < count &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return lines;
}

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : box_(kProgramBinary) {}

  // Settings naming the list folder C:\COMM\LOG and the recording editor.
  void WriteSettings(const std::string& extraLines = "") {
    std::ofstream(box_.settingsFile(), std::ios::binary)
        << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\record.sh\r\n" << extraLines;
  }

  std::optional<std::string> Setting(const char* key) const {
    return ReadProfileString(box_.settingsFile().string(), "Ravelko", key);
  }

  ProgramSandbox box_;
};

TEST_F(ProgramTest, HeadlessAutoRunStartsTheEditorOnEachExistingFileAndWritesTheSettings) {
  fs::path record = box_.WriteRecordingEditor();
  fs::path a = box_.WriteOnC("comm/send/A.STX", "a");
  fs::path b = box_.WriteOnC("comm/send/b.txt", "b");
  box_.WriteOnC("comm/send/HELD.TXT", "h");
  box_.WriteOnC(kListFile, "\x01\x02hdr C:\\COMM\\SEND\\A.STX\0 C:\\COMM\\SEND\\A.STX\0"
                           "C:\\COMM\\SEND\\MISSING.TXT\0 c:\\comm\\send\\B.TXT\0"
                           "C:\\COMM\\SEND\\HELD.TXT\x03 tail"s);
  WriteSettings();

  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");

  std::vector<std::string> started = WaitForRecord(record, 2);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_TRUE(fs::equivalent(started[0], a)) << started[0];
  EXPECT_TRUE(fs::equivalent(started[1], b)) << started[1];

  // The seven keys, the two texts in lower case.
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

TEST_F(ProgramTest, HeadlessAutoRunClosesEvenWithTheAutomaticExitOff) {
  fs::path record = box_.WriteRecordingEditor();
  fs::path held = box_.WriteOnC("comm/send/HELD.TXT", "h");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\HELD.TXT\x01"s);
  WriteSettings("IcedFile=1\r\nAutoExit=0\r\nFontSize=14\r\n");

  ProgramRun run = box_.Start({"/A"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  std::vector<std::string> started = WaitForRecord(record, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(fs::equivalent(started[0], held));
  EXPECT_EQ(Setting("IcedFile"), "1");
  EXPECT_EQ(Setting("AutoExit"), "0");
  EXPECT_EQ(Setting("FontSize"), "14");
}

TEST_F(ProgramTest, MissingListFailsWithTheErrorTextAndWritesNoSettings) {
  // No settings file: the log directory is the program's own folder, which holds no list.
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.Stderr(), "ファイルが見つかりません。\n");
  EXPECT_FALSE(fs::exists(box_.settingsFile()));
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

TEST_F(ProgramTest, SecondCopyEndsAtOnceWhileTheFirstHoldsTheLock) {
  fs::path record = box_.WriteRecordingEditor();
  box_.WriteOnC("comm/send/A.TXT", "a");
  box_.WriteOnC(kListFile, "C:\\COMM\\SEND\\A.TXT\0"s);
  WriteSettings();
  std::string before = ReadText(box_.settingsFile());

  // The lock the running first copy would hold, taken here on its behalf.
  LockFolderPlaces places;
  places.runtimeDir = box_.runtimeDir().string();
  places.uid = ::getuid();
  auto first = SingleInstanceLock::TryAcquire(box_.program().string(), places);
  ASSERT_TRUE(first && first->held());

  ProgramRun second = box_.Start({"/a"});
  ASSERT_EQ(second.Wait(), 0);
  EXPECT_EQ(second.Stderr(), "");
  EXPECT_EQ(ReadText(box_.settingsFile()), before);  // not even read and written back
  EXPECT_FALSE(fs::exists(record));

  first.reset();  // the first copy has ended: the next start runs
  ProgramRun third = box_.Start({"/a"});
  ASSERT_EQ(third.Wait(), 0) << third.Stderr();
  EXPECT_EQ(WaitForRecord(record, 1).size(), 1u);
}

TEST_F(ProgramTest, TwentyCopiesStartedTogetherLeaveExactlyOneRunning) {
  fs::path record = box_.WriteRecordingEditor();
  box_.WriteOnC("comm/send/A.TXT", "a");
  WriteSettings();
  // The list is a pipe: the copy that wins the lock waits in its call-up until the test writes.
  fs::path list = box_.driveC() / kListFile;
  fs::create_directories(list.parent_path());
  ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);

  constexpr int kCopies = 20;
  std::vector<ProgramRun> runs;
  {
    StartGate gate;
    for (int i = 0; i < kCopies; ++i) runs.push_back(box_.Start({"/a"}, &gate));
    gate.Open();
  }

  auto stillRunning = [&] {
    return std::count_if(runs.begin(), runs.end(), [](ProgramRun& r) { return r.Running(); });
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (stillRunning() > 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(stillRunning(), 1);

  ProgramRun* winner = nullptr;
  for (ProgramRun& run : runs) {
    if (run.Running()) {
      winner = &run;
      continue;
    }
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(run.Stderr(), "");
  }
  ASSERT_NE(winner, nullptr);
  LockFolderPlaces places;
  places.runtimeDir = box_.runtimeDir().string();
  places.uid = ::getuid();
  EXPECT_EQ(SingleInstanceLock::TryAcquire(box_.program().string(), places), nullptr)
      << "the running copy does not hold the lock";

  // Let the winner's call-up go on: open the pipe's writing end once it is reading.
  int fd = -1;
  while ((fd = ::open(list.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
         winner->Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(fd, 0) << "the winner never opened the list";
  std::string bytes = "C:\\COMM\\SEND\\A.TXT\0"s;
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  std::optional<int> status = winner->Wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(*status == 0 || *status == 1) << *status;  // a pipe has no length to read by
  EXPECT_LE(Lines(ReadText(record)).size(), 1u);
}

}  // namespace
}  // namespace ravelko
