// The program run by a user made for the test, with a private group of its own (as useradd makes
// one where USERGROUPS_ENAB is on) and a home folder inside the test's folder: the settings a
// portable copy writes under umask 002 are read again, and every copy of that user meets at one
// lock whatever HOME says or where the program lies.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/unique_fd.h"
#include "platform/places/profile.h"
#include "platform/places/single_instance.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using ravelko::testing::CommandResult;
using ravelko::testing::RunCommand;
using ravelko::testing::TempDir;

constexpr char kProgramBinary[] = RAVELKO_PROGRAM;

// A user and its private group, made with useradd for the test and removed with it.
class TestUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "making a user needs root";
    if (RunCommand({"sh", "-c", "command -v useradd && command -v setpriv"}).exitCode != 0)
      GTEST_SKIP() << "useradd or setpriv is missing";
    fs::permissions(dir_.path(), fs::perms(0755));
    name_ = "rvk" + std::to_string(::getpid());
    home_ = dir_.path() / "home";
    const CommandResult made = RunCommand({"useradd", "--no-create-home", "--user-group", "--home-dir",
                                           home_.string(), "--shell", "/usr/sbin/nologin", name_});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    made_ = true;
    const passwd* entry = ::getpwnam(name_.c_str());
    ASSERT_NE(entry, nullptr);
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
    fs::create_directories(home_);
    Give(home_);
    fs::permissions(home_, fs::perms(0755));
  }
  void TearDown() override {
    if (!made_) return;
    RunCommand({"userdel", name_});
    RunCommand({"groupdel", name_});  // where userdel left the private group
  }

  void Give(const fs::path& path) const { ASSERT_EQ(::lchown(path.c_str(), uid_, gid_), 0) << path; }

  // Runs `argv` as the user under umask 002, with exactly `env` as its environment.
  CommandResult RunAsUser(const std::vector<std::string>& env, const std::vector<std::string>& argv) const {
    std::vector<std::string> command{"setpriv",
                                     "--reuid=" + std::to_string(uid_),
                                     "--regid=" + std::to_string(gid_),
                                     "--init-groups",
                                     "sh",
                                     "-c",
                                     "umask 002; exec \"$@\"",
                                     "sh",
                                     "env",
                                     "-i"};
    command.insert(command.end(), env.begin(), env.end());
    command.insert(command.end(), argv.begin(), argv.end());
    return RunCommand(command);
  }

  TempDir dir_;
  std::string name_;
  fs::path home_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool made_ = false;
};

// A portable copy unpacked into a folder of the user's own, under umask 002: the settings it
// writes (folder 0775, file 0664, the user's private group) are read by every later run. Once the
// group holds another user (daemon joins it), the same files are refused as before.
TEST_F(TestUser, APortableCopyUnderUmask002ReadsTheSettingsItWrote) {
  const fs::path folder = home_ / "ravelko";
  fs::create_directories(folder);
  Give(folder);
  fs::permissions(folder, fs::perms(0775));
  const fs::path program = folder / "ravelko";
  fs::copy_file(kProgramBinary, program);
  Give(program);
  fs::permissions(program, fs::perms(0775));
  const fs::path log = home_ / "log";
  fs::create_directories(log);
  std::ofstream(log / "todolst2.dat", std::ios::binary) << "no send-texts";
  Give(log);
  Give(log / "todolst2.dat");
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home_.string(), "LANG=C.UTF-8",
                                        "RAVELKO_LOCK_DIR=" + home_.string(),
                                        "WINEPREFIX=" + (home_ / ".wine").string()};
  std::string dosLog = "Z:" + log.string();
  for (char& c : dosLog)
    if (c == '/') c = '\\';
  ASSERT_TRUE(WriteProfileString((folder / "ravelko.ini").string(), "Ravelko", "Bolvane", dosLog));
  Give(folder / "ravelko.ini");
  fs::permissions(folder / "ravelko.ini", fs::perms(0664));

  for (int run = 0; run < 3; ++run) {
    const CommandResult result = RunAsUser(env, {program.string(), "/a"});
    EXPECT_EQ(result.exitCode, 0) << "run " << run << ": " << result.output;
    EXPECT_EQ(result.output, "") << "run " << run;
  }
  struct stat st {};
  ASSERT_EQ(::stat((folder / "ravelko.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  EXPECT_EQ(st.st_gid, gid_);
  std::string stored = dosLog;  // written back in lower case
  for (char& c : stored) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(ReadProfileString((folder / "ravelko.ini").string(), "Ravelko", "Bolvane"), stored);

  ASSERT_EQ(RunCommand({"usermod", "--append", "--groups", name_, "daemon"}).exitCode, 0);
  const CommandResult shared = RunAsUser(env, {program.string(), "/a"});
  RunCommand({"gpasswd", "--delete", "daemon", name_});
  EXPECT_EQ(shared.exitCode, 1) << shared.output;
  EXPECT_NE(shared.output.find("is not used: its folder may be written by other users"), std::string::npos)
      << shared.output;
}

// While a copy of the user's holds the lock (here the test, holding it where the password
// database's home puts it), every other copy ends at once: one started with HOME unset, one with
// another HOME and runtime folder, and one through a hard link of the program in another folder.
TEST_F(TestUser, EveryCopyOfTheUserMeetsAtOneLock) {
  const fs::path state = home_ / ".local" / "state" / "ravelko";
  fs::create_directories(state);
  for (const fs::path& each : {home_ / ".local", home_ / ".local" / "state", state}) {
    Give(each);
    fs::permissions(each, fs::perms(0700));
  }
  const fs::path lockFile = state / kLockFileName;
  std::ofstream(lockFile).close();
  Give(lockFile);
  fs::permissions(lockFile, fs::perms(0600));
  UniqueFd held(::open(lockFile.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(held.valid());
  ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);

  const fs::path a = dir_.MakeDir("a"), b = dir_.MakeDir("b");
  fs::copy_file(kProgramBinary, a / "ravelko");
  fs::permissions(a / "ravelko", fs::perms(0755));
  fs::create_hard_link(a / "ravelko", b / "ravelko-linked");
  const fs::path otherHome = dir_.MakeDir("other-home");
  Give(otherHome);
  const struct {
    const char* what;
    std::vector<std::string> env;
    fs::path program;
  } rows[] = {
      {"HOME unset", {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"}, a / "ravelko"},
      {"another HOME and runtime folder",
       {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + otherHome.string(),
        "XDG_RUNTIME_DIR=" + otherHome.string(), "XDG_STATE_HOME=" + otherHome.string()},
       a / "ravelko"},
      {"a hard link in another folder",
       {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + home_.string()},
       b / "ravelko-linked"},
  };
  for (const auto& row : rows) {
    const CommandResult result = RunAsUser(row.env, {row.program.string(), "/a"});
    EXPECT_EQ(result.exitCode, 4) << row.what << ": " << result.output;
    EXPECT_NE(result.output.find("another copy is running"), std::string::npos)
        << row.what << ": " << result.output;
  }
  held = UniqueFd();
  EXPECT_FALSE(fs::exists(otherHome / "ravelko")) << "a lock taken beside the other HOME";
}

}  // namespace
}  // namespace ravelko
