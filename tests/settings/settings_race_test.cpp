// Another local user acting while the settings are read and written: a second user's process
// renames a prepared settings folder in and out of place, or plants a folder with a link in place
// of the file, in a loop beside 200 reads or writes made as an unprivileged user. Nothing of theirs
// may be read, and nothing may be written through their links.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/places/platform_error.h"
#include "settings/ravelko_settings.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using ravelko::testing::Slurp;
using ravelko::testing::TempDir;

constexpr int kRounds = 200;

// Becomes `user` for good (groups, group and user ids); false when that is refused.
bool BecomeUser(const passwd& user) {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(user.pw_gid, user.pw_gid, user.pw_gid) == 0 &&
         ::setresuid(user.pw_uid, user.pw_uid, user.pw_uid) == 0;
}

// Runs `loop` as `user` in a child until the returned pid is killed.
pid_t RunAs(const passwd& user, const std::function<void()>& loop) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!BecomeUser(user)) ::_exit(90);
    for (;;) loop();
  }
  return pid;
}

// Runs `work` as `user` in a child and returns its exit status (90: could not become the user).
int RunOnceAs(const passwd& user, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!BecomeUser(user)) ::_exit(90);
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

void Stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

class SecondUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "two other users need root to start";
    // getpwnam answers in one static entry: each is copied before the next look-up.
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    user_ = *nobody;
    const passwd* daemon = ::getpwnam("daemon");
    if (daemon == nullptr) GTEST_SKIP() << "no user daemon";
    other_ = *daemon;
    fs::permissions(dir_.path(), fs::perms(0755));
    shared_ = dir_.MakeDir("shared");
    fs::permissions(shared_, fs::perms(01777));  // a shared config home, as /tmp is
    mine_ = dir_.MakeDir("mine");
    ASSERT_EQ(::chown(mine_.c_str(), user_.pw_uid, user_.pw_gid), 0);
  }

  TempDir dir_;
  passwd user_{};
  passwd other_{};
  fs::path shared_;
  fs::path mine_;
};

// The other user renames two prepared folders in and out of the place where the user has no
// settings folder yet; every read gives either nothing of theirs (a refusal or no file) or, never,
// their editor, and never keys of two files mixed.
TEST_F(SecondUser, AFolderSwappedInDuringTheReadIsNeverRead) {
  const fs::path place = shared_ / "ravelko";
  const std::string a = (shared_ / ".a").string(), b = (shared_ / ".b").string();
  const int prepared = RunOnceAs(other_, [&] {
    for (const std::string& folder : {a, b}) {
      if (::mkdir(folder.c_str(), 0755) != 0) return 1;
      const std::string ini = folder + "/ravelko.ini";
      FILE* file = std::fopen(ini.c_str(), "w");
      if (file == nullptr) return 2;
      std::fprintf(file, "[Ravelko]\r\nEditor=c:\\planted\\%s.exe\r\nFontSize=%d\r\n",
                   folder == a ? "a" : "b", folder == a ? 20 : 30);
      std::fclose(file);
    }
    return 0;
  });
  ASSERT_EQ(prepared, 0);
  const std::string placeName = place.string();
  const pid_t swapper = RunAs(other_, [&] {
    ::rename(a.c_str(), placeName.c_str());
    ::rename(placeName.c_str(), a.c_str());
    ::rename(b.c_str(), placeName.c_str());
    ::rename(placeName.c_str(), b.c_str());
  });
  // The child reports how many reads took anything of theirs (capped at 250 for the exit status).
  const int taken = RunOnceAs(user_, [&] {
    int planted = 0, refused = 0;
    for (int round = 0; round < kRounds; ++round) {
      const SettingsStore store((place / "ravelko.ini").string(), "Z:\\SHARED\\RAVELKO\\ravelko.ini",
                                SettingsFolder::kMadeOnFirstWrite);
      const RavelkoSettings read = LoadRavelkoSettings(store);
      if (read != RavelkoSettings{}) {
        if (planted == 0) std::printf("[ race ] taken: Editor=%s\n", read.editor.c_str());
        ++planted;
      }
      if (store.refusal() != SettingsRefusal::kNone) ++refused;
    }
    std::printf("[ race ] %d of %d reads refused a folder of the other user's\n", refused, kRounds);
    std::fflush(stdout);
    return planted > 250 ? 250 : planted;
  });
  Stop(swapper);
  EXPECT_EQ(taken, 0) << "reads that took the other user's settings";
}

// The other user plants an open folder with "ravelko.ini" a link to the user's shell profile, and
// takes it away again, in a loop beside 200 closes: the profile is never written, and every close
// either writes the user's own folder or is refused.
TEST_F(SecondUser, AFolderWithALinkPlantedDuringTheRunIsNeverWrittenThrough) {
  const fs::path profile = mine_ / ".profile";
  const std::string before = "# the user's shell profile\n";
  dir_.Write(profile.lexically_relative(dir_.path()), before);
  ASSERT_EQ(::chown(profile.c_str(), user_.pw_uid, user_.pw_gid), 0);
  fs::permissions(profile, fs::perms(0666));  // written by the user; the folder keeps others out
  const fs::path place = shared_ / "ravelko";
  const std::string placeName = place.string(), link = (place / "ravelko.ini").string();
  const std::string target = profile.string();
  const pid_t planter = RunAs(other_, [&] {
    if (::mkdir(placeName.c_str(), 0777) == 0) {
      ::chmod(placeName.c_str(), 0777);
      ::symlink(target.c_str(), link.c_str());
      ::usleep(200);
      ::unlink(link.c_str());
      ::rmdir(placeName.c_str());
    }
  });
  const int status = RunOnceAs(user_, [&] {
    int written = 0, refused = 0;
    for (int round = 0; round < kRounds; ++round) {
      SettingsStore store(link, "Z:\\SHARED\\RAVELKO\\ravelko.ini", SettingsFolder::kMadeOnFirstWrite);
      try {
        SaveRavelkoSettings(store, RavelkoSettings{});
        ++written;
        // The user's own folder: gone again, so the other user can try once more.
        fs::remove_all(place);
      } catch (const ProfileWriteError&) {
        ++refused;
      }
    }
    std::printf("[ race ] %d closes wrote the user's own folder, %d were refused\n", written, refused);
    std::fflush(stdout);
    return 0;
  });
  Stop(planter);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Slurp(profile), before) << "a close wrote through the other user's link";
}

}  // namespace
}  // namespace ravelko
