// "/a" without a display, run on the form's values alone: what it prints, what it writes, how it
// ends. The call-up services are a recorder; the settings file is a real one in a temporary folder.
#include "app/headless_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/launch_rules.h"
#include "platform/places/profile.h"
#include "tests/support/temp_dir.h"
#include "tests/window/fake_call_up_services.h"

namespace ravelko {
namespace {

using ravelko::testing::CallUpLog;
using ravelko::testing::FakeCallUpServices;
using ravelko::testing::Slurp;
using ravelko::testing::TempDir;
using namespace std::string_literals;

class HeadlessRunTest : public ::testing::Test {
 protected:
  std::filesystem::path SettingsFile() const { return dir_.path() / "ravelko.ini"; }

  // Runs it; the exit status, with what it printed in printed_.
  int Run() {
    HeadlessRun run;
    run.settings.hostPath = settingsHostPath_.empty() ? SettingsFile().string() : settingsHostPath_;
    run.settings.dosName = "Z:\\OPT\\RAVELKO\\ravelko.ini";
    run.settings.folder = folder_;
    run.settings.refusal = refusal_;
    run.programDirectoryDos = "Z:\\opt\\ravelko\\";
    run.makeServices = [log = log_]() -> std::unique_ptr<CallUpServices> {
      return std::make_unique<FakeCallUpServices>(log);
    };
    std::FILE* errors = std::tmpfile();
    EXPECT_NE(errors, nullptr);
    // Every free descriptor taken: the program's own limit, not the settings file, refuses.
    std::vector<int> taken;
    if (withoutFreeDescriptors_)
      for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    const int status = RunWithoutWindow(run, errors);
    for (int fd : taken) ::close(fd);
    std::rewind(errors);
    printed_.clear();
    for (int c; (c = std::fgetc(errors)) != EOF;) printed_ += static_cast<char>(c);
    std::fclose(errors);
    return status;
  }

  std::optional<std::string> Setting(const char* key) const {
    return ReadProfileString(settingsHostPath_.empty() ? SettingsFile().string() : settingsHostPath_,
                             "Ravelko", key);
  }

  TempDir dir_;
  std::shared_ptr<CallUpLog> log_ = std::make_shared<CallUpLog>();
  std::string settingsHostPath_;
  SettingsFolder folder_ = SettingsFolder::kExisting;
  SettingsRefusal refusal_ = SettingsRefusal::kNone;
  std::string printed_;
  bool withoutFreeDescriptors_ = false;
};

TEST_F(HeadlessRunTest, ARunThatGoesWellPrintsNothingAndWritesTheStoredPositionBackUnchanged) {
  dir_.Write(
      "ravelko.ini",
      "[Ravelko]\r\nFormLeft=1500\r\nFormTop=900\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\ed --New\r\n"
      "AutoExit=0\r\nFontSize=14\r\n");
  log_->SetList("C:\\A.STX\0"s);
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(printed_, "");
  EXPECT_EQ(log_->starts, (std::vector<std::vector<std::string>>{{"C:\\BIN\\ED --New", "C:\\A.STX"}}));
  EXPECT_EQ(
      Slurp(SettingsFile()),
      "[Ravelko]\r\nFormLeft=1500\r\nFormTop=900\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\ed --New\r\n"
      "AutoExit=0\r\nFontSize=14\r\nIcedFile=0\r\n");
}

TEST_F(HeadlessRunTest, WithoutASettingsFileTheDefaultsAreWrittenAndThePositionStaysUnplaced) {
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(log_->listPaths, std::vector<std::string>{"Z:\\OPT\\RAVELKO\\todolst2.dat"});
  EXPECT_EQ(
      Slurp(SettingsFile()),
      "[Ravelko]\r\nFormLeft=65535\r\nFormTop=65535\r\nBolvane=z:\\opt\\ravelko\r\nEditor=notepad.exe\r\n"
      "IcedFile=0\r\nAutoExit=1\r\nFontSize=11\r\n");
}

TEST_F(HeadlessRunTest, AFailedCallUpPrintsTheListItTriedAndItsTextAndWritesNoSettings) {
  log_->failWith = 2;
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(printed_, "Z:\\OPT\\RAVELKO\\todolst2.dat: ファイルが見つかりません。\n");
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(HeadlessRunTest, FailedStartsPrintOneLineEachAndTheSettingsAreWritten) {
  log_->SetList("C:\\A.STX\0C:\\B.TXT\0"s);
  log_->startFailure = StartFailure::kNotFound;
  EXPECT_EQ(Run(), kExitStartFailed);
  EXPECT_EQ(printed_,
            "ravelko: could not start \"NOTEPAD.EXE\" for C:\\A.STX: program not found\n"
            "ravelko: could not start \"NOTEPAD.EXE\" for C:\\B.TXT: program not found\n");
  EXPECT_EQ(Setting("Editor"), "notepad.exe");
}

TEST_F(HeadlessRunTest, ARefusedWriteIsPrintedOnceAndFailsTheRun) {
  dir_.MakeDir("ravelko.ini");  // a folder where the file should be
  log_->SetList("C:\\A.STX\0"s);
  log_->startFailure = StartFailure::kNotFound;
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(printed_,
            "ravelko: could not start \"NOTEPAD.EXE\" for C:\\A.STX: program not found\n"
            "Z:\\OPT\\RAVELKO\\ravelko.ini に書き込めません。\n");
}

// A write refused for a reason that is not the file's names the reason; the file stays as it was.
TEST_F(HeadlessRunTest, AWriteRefusedForLackOfDescriptorsNamesTheReason) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own memory checks need descriptors of their own (a pipe): with none free they
  // take every object for a bad one.
  GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
  dir_.Write("ravelko.ini", "[Ravelko]\r\nFontSize=9\r\n");
  withoutFreeDescriptors_ = true;
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(printed_, "Z:\\OPT\\RAVELKO\\ravelko.ini に書き込めません。 (Too many open files)\n");
  EXPECT_EQ(Slurp(SettingsFile()), "[Ravelko]\r\nFontSize=9\r\n");
}

TEST_F(HeadlessRunTest, AConfigFolderIsMadeOnTheFirstWrite) {
  settingsHostPath_ = (dir_.path() / "config" / "ravelko" / "ravelko.ini").string();
  folder_ = SettingsFolder::kMadeOnFirstWrite;
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(Setting("FontSize"), "11");
}

// Settings another user could have prepared: one line why, no call-up, nothing written.
TEST_F(HeadlessRunTest, RefusedSettingsPrintOneLineAndRunNothing) {
  const std::string before = "[Ravelko]\r\nBolvane=c:\\planted\r\nEditor=c:\\planted\\ed.exe\r\n";
  dir_.Write("ravelko.ini", before);
  log_->SetList("C:\\A.STX\0"s);
  folder_ = SettingsFolder::kRefused;
  refusal_ = SettingsRefusal::kFolderNotYours;
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(printed_, "ravelko: the settings file " + SettingsFile().string() +
                          " is not used: its folder belongs to another user\n");
  EXPECT_TRUE(log_->listPaths.empty());
  EXPECT_TRUE(log_->starts.empty());
  EXPECT_EQ(Slurp(SettingsFile()), before);
}

// A settings folder found refused by the read itself (open to others), whose name holds a
// terminal command (ESC ] 0 ; ... BEL retitles a terminal): the line shows the control characters
// as pictures, and the bytes never reach the terminal.
TEST_F(HeadlessRunTest, TheRefusedSettingsLineShowsControlCharactersAsPictures) {
  const std::filesystem::path folder = dir_.MakeDir("cfg\x1b]0;owned\x07");
  std::filesystem::permissions(folder, std::filesystem::perms(0777));
  settingsHostPath_ = (folder / "ravelko.ini").string();
  dir_.Write(folder.lexically_relative(dir_.path()) / "ravelko.ini", "[Ravelko]\r\nEditor=c:\\planted\r\n");
  log_->SetList("C:\\A.STX\0"s);
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(printed_.find('\x1b'), std::string::npos) << printed_;
  EXPECT_EQ(printed_.find('\x07'), std::string::npos) << printed_;
  EXPECT_NE(printed_.find(
                "cfg\u241b]0;owned\u2407/ravelko.ini is not used: its folder may be written by other users"),
            std::string::npos)
      << printed_;
  EXPECT_TRUE(log_->starts.empty());
}

}  // namespace
}  // namespace ravelko
