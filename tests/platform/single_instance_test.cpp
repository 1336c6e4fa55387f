/*
 * Checks the lock that keeps a program path to one running copy, using real files and forked
 * processes. TryAcquire locks a file in the runtime folder and one in a private folder under the
 * temporary root. It gives null when another copy holds a lock, an object with held() true, or one
 * with held() false and a problem() text when no place was usable. The fixture makes fresh
 * folders, and tests alter the places to spoil one or both. Rival copies run through ChildTries,
 * which turns the outcome into an exit status.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using ravelko::testing::TempDir;

constexpr char kProgram[] = "/opt/ravelko/bin/ravelko";

// Runs fn in a forked child and returns its exit status (or -1 when it did not exit normally).
template <typename Fn>
int InChild(Fn fn) {
  pid_t pid = ::fork();
  // _exit skips the atexit handlers and the stdio buffers copied from the parent, so pending test
  // output is not printed twice. It also keeps the child from returning into the test.
  if (pid == 0) ::_exit(fn());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0: acquired, 1: another copy holds it, 2: no lock could be had.
int ChildTries(const std::string& program, const LockFolderPlaces& places) {
  return InChild([&] {
    // The child opens the lock files anew, so a lock held by the parent counts against it even
    // though fork gave it copies of the parent's descriptors. Its own lock goes when the lambda
    // returns, so a successful try leaves nothing held.
    auto lock = SingleInstanceLock::TryAcquire(program, places);
    if (!lock) return 1;
    return lock->held() ? 0 : 2;
  });
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = dir_.MakeDir("run");
    // Owner-only rights are part of the setup: a runtime folder open to others is passed over, and
    // the tests would then see only the lock under tmpRoot_.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    tmpRoot_ = dir_.MakeDir("tmp");
    places_.runtimeDir = runtime_.string();
    places_.tmpRoot = tmpRoot_.string();
    places_.uid = ::getuid();
  }

  // Must match the folder name that the lock code builds: uid 1000 gives ravelko-1000 under
  // tmpRoot_.
  fs::path PrivateTmp() const { return tmpRoot_ / ("ravelko-" + std::to_string(places_.uid)); }

  TempDir dir_;
  fs::path runtime_;
  fs::path tmpRoot_;
  LockFolderPlaces places_;
};

TEST_F(SingleInstanceTest, SecondCopyIsRefusedUntilTheFirstReleases) {
  auto first = SingleInstanceLock::TryAcquire(kProgram, places_);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->held()) << first->problem();
  EXPECT_EQ(ChildTries(kProgram, places_), 1);
  // A second open in the same process is refused too: the lock belongs to the open file.
  EXPECT_EQ(SingleInstanceLock::TryAcquire(kProgram, places_), nullptr);
  first.reset();
  EXPECT_EQ(ChildTries(kProgram, places_), 0);
}

TEST_F(SingleInstanceTest, LockEndsWithTheProcessThatHeldIt) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    ::close(fds[0]);
    auto lock = SingleInstanceLock::TryAcquire(kProgram, places_);
    char ok = (lock && lock->held()) ? 'y' : 'n';
    if (::write(fds[1], &ok, 1) != 1) ::_exit(3);
    ::pause();  // holds the lock until killed; never releases it by hand
    ::_exit(0);
  }
  ::close(fds[1]);
  char ok = 0;
  // Blocks until the child has tried for the lock. The parent's write end is closed by now, so a
  // child that dies early makes read return 0 and fails the test instead of hanging it.
  ASSERT_EQ(::read(fds[0], &ok, 1), 1);
  ::close(fds[0]);
  ASSERT_EQ(ok, 'y');
  EXPECT_EQ(SingleInstanceLock::TryAcquire(kProgram, places_), nullptr);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // waitpid has returned, so the holder is gone and its descriptors are closed. A try right after
  // kill could still meet the lock.
  auto lock = SingleInstanceLock::TryAcquire(kProgram, places_);
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->held());
}

TEST_F(SingleInstanceTest, ProgramsStartedByTheHolderDoNotKeepTheLock) {
  auto lock = SingleInstanceLock::TryAcquire(kProgram, places_);
  ASSERT_TRUE(lock && lock->held());
  // The pipe's write end closes on exec, so end of file on it means the program has started.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  pid_t editor = ::fork();
  if (editor == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  char byte;
  // Until exec the child has a copy of the lock's descriptor from fork. Going on before that could
  // find the lock still held for a reason this test is not about.
  ASSERT_EQ(::read(fds[0], &byte, 1), 0);
  ::close(fds[0]);
  lock.reset();
  // Tried while sleep still runs; after the kill an inherited descriptor would be closed as well,
  // and the leak would not show.
  int status = ChildTries(kProgram, places_);
  ::kill(editor, SIGKILL);
  ::waitpid(editor, nullptr, 0);
  EXPECT_EQ(status, 0) << "the started program inherited the lock";
}

TEST_F(SingleInstanceTest, DifferentProgramPathsDoNotBlockEachOther) {
  auto first = SingleInstanceLock::TryAcquire("/opt/a/ravelko", places_);
  ASSERT_TRUE(first && first->held());
  EXPECT_EQ(ChildTries("/opt/b/ravelko", places_), 0);
  EXPECT_EQ(ChildTries("/opt/a/ravelko", places_), 1);
}

TEST(LockFileNameTest, NamedAfterTheWholePath) {
  EXPECT_EQ(LockFileName("/a/ravelko"), LockFileName("/a/ravelko"));
  EXPECT_NE(LockFileName("/a/ravelko"), LockFileName("/b/ravelko"));
  EXPECT_NE(LockFileName("/a/ravelko"), LockFileName("/a/Ravelko"));
  // 4000 characters are far beyond the usual limit of 255 bytes for a file name. The expected
  // length is 8 for the prefix, 16 for the middle and 5 for .lock, 29 in all.
  std::string name = LockFileName(std::string(4000, 'x'));  // long paths still give a short name
  EXPECT_EQ(name.size(), std::string("ravelko-0123456789abcdef.lock").size());
  EXPECT_EQ(name.rfind("ravelko-", 0), 0u);
}

TEST_F(SingleInstanceTest, LockFilesArePrivateInTheRuntimeFolderAndUnderTmp) {
  auto lock = SingleInstanceLock::TryAcquire(kProgram, places_);
  ASSERT_TRUE(lock && lock->held());
  EXPECT_EQ(fs::path(SingleInstanceLock::LockFilePath(kProgram, places_)), runtime_ / LockFileName(kProgram));
  const std::vector<std::string> paths = SingleInstanceLock::LockFilePaths(kProgram, places_);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(fs::path(paths[0]), runtime_ / LockFileName(kProgram));
  EXPECT_EQ(fs::path(paths[1]), PrivateTmp() / LockFileName(kProgram));
  for (const std::string& path : paths) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
  }
}

TEST_F(SingleInstanceTest, CopiesWithAndWithoutARuntimeFolderExcludeEachOther) {
  // A copy started from cron or over ssh has no $XDG_RUNTIME_DIR, or another one.
  fs::path otherRuntime = dir_.MakeDir("run2");
  fs::permissions(otherRuntime, fs::perms::owner_all, fs::perm_options::replace);
  struct Case {
    const char* name;
    std::string firstRuntime;
    std::string secondRuntime;
  };
  for (const Case& c : {Case{"first has one, second none", runtime_.string(), ""},
                        Case{"first none, second has one", "", runtime_.string()},
                        Case{"different runtime folders", runtime_.string(), otherRuntime.string()}}) {
    SCOPED_TRACE(c.name);
    LockFolderPlaces first = places_;
    first.runtimeDir = c.firstRuntime;
    LockFolderPlaces second = places_;
    second.runtimeDir = c.secondRuntime;
    auto lock = SingleInstanceLock::TryAcquire(kProgram, first);
    ASSERT_TRUE(lock && lock->held()) << (lock ? lock->problem() : "");
    // The private folder under tmpRoot_ is the one place both sides share in these cases, so the
    // refusal has to come from the lock there.
    EXPECT_EQ(ChildTries(kProgram, second), 1);
    lock.reset();
    EXPECT_EQ(ChildTries(kProgram, second), 0);
  }
}

TEST_F(SingleInstanceTest, ARefusedCopyLeavesNoLockBehind) {
  // The second copy takes the runtime folder's lock, then finds the one under /tmp held.
  LockFolderPlaces withoutRuntime = places_;
  withoutRuntime.runtimeDir.clear();
  auto first = SingleInstanceLock::TryAcquire(kProgram, withoutRuntime);
  ASSERT_TRUE(first && first->held());
  EXPECT_EQ(SingleInstanceLock::TryAcquire(kProgram, places_), nullptr);
  first.reset();
  // If the refused try had kept the runtime folder's lock open, this one would get null, since
  // locks held in the same process block too.
  auto second = SingleInstanceLock::TryAcquire(kProgram, places_);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->held());
}

TEST_F(SingleInstanceTest, WithoutRuntimeFolderMakesAPrivateFolderUnderTmp) {
  places_.runtimeDir.clear();
  ::mode_t old = ::umask(0);  // the folder's mode must not depend on the caller's umask
  auto lock = SingleInstanceLock::TryAcquire(kProgram, places_);
  ::umask(old);
  // The umask is back before anything is asserted: a failing ASSERT leaves the function at once
  // and would carry a umask of 0 into later tests.
  ASSERT_TRUE(lock && lock->held()) << (lock ? lock->problem() : "");
  struct stat st {};
  ASSERT_EQ(::lstat(PrivateTmp().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  struct stat file {};
  ASSERT_EQ(::lstat((PrivateTmp() / LockFileName(kProgram)).c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(ChildTries(kProgram, places_), 1);
}

TEST_F(SingleInstanceTest, UnsafeRuntimeFolderFallsBackToTmp) {
  struct Case {
    const char* name;
    std::string runtimeDir;
  };
  fs::path open = dir_.MakeDir("open-run");
  fs::permissions(open, fs::perms::all, fs::perm_options::replace);
  fs::path link = dir_.path() / "link-run";
  // The link points to runtime_, which is good by itself, so a refusal can only come from the
  // link.
  fs::create_directory_symlink(runtime_, link);
  for (const Case& c : {Case{"relative", "run"}, Case{"missing", (dir_.path() / "none").string()},
                        Case{"open to others", open.string()}, Case{"symlink", link.string()}}) {
    SCOPED_TRACE(c.name);
    places_.runtimeDir = c.runtimeDir;
    std::string path = SingleInstanceLock::LockFilePath(kProgram, places_);
    EXPECT_EQ(fs::path(path), PrivateTmp() / LockFileName(kProgram));
  }
}

TEST_F(SingleInstanceTest, UnsafeTmpFolderIsRefusedAndNothingIsLocked) {
  places_.runtimeDir.clear();
  fs::path victim = dir_.MakeDir("victim");
  fs::permissions(victim, fs::perms::owner_all, fs::perm_options::replace);
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& folder, const fs::path& victim);
    uid_t uidOffset;  // a uid other than the folder's owner stands for "made by another user"
  };
  const Case cases[] = {
      {"symlink to a folder of ours",
       [](const fs::path& f, const fs::path& v) { fs::create_directory_symlink(v, f); }, 0},
      {"open to others",
       [](const fs::path& f, const fs::path&) {
         fs::create_directory(f);
         fs::permissions(f, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all,
                         fs::perm_options::replace);
       },
       0},
      {"readable by the group",
       [](const fs::path& f, const fs::path&) {
         fs::create_directory(f);
         fs::permissions(f, fs::perms::owner_all | fs::perms::group_read, fs::perm_options::replace);
       },
       0},
      {"a plain file", [](const fs::path& f, const fs::path&) { std::ofstream(f.string()) << "x"; }, 0},
      {"belongs to another user",
       [](const fs::path& f, const fs::path&) {
         fs::create_directory(f);
         fs::permissions(f, fs::perms::owner_all, fs::perm_options::replace);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockFolderPlaces places = places_;
    // No second user is needed: with uid 1000 and offset 1 the code looks for ravelko-1001, which
    // exists but belongs to 1000.
    places.uid = places_.uid + c.uidOffset;
    fs::path folder = tmpRoot_ / ("ravelko-" + std::to_string(places.uid));
    c.prepare(folder, victim);
    auto lock = SingleInstanceLock::TryAcquire(kProgram, places);
    // Null would mean that another copy is running. Here the caller gets an object that holds
    // nothing and whose problem() names the refused folder.
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->held());
    EXPECT_NE(lock->problem().find(folder.string()), std::string::npos) << lock->problem();
    EXPECT_EQ(SingleInstanceLock::LockFilePath(kProgram, places), "");
    EXPECT_TRUE(fs::is_empty(victim));
    // Left out for the offset case, because runtime_ is owned by the real uid and not by
    // places.uid.
    if (c.uidOffset == 0) {  // with a safe runtime folder the lock is taken there alone
      places.runtimeDir = runtime_.string();
      lock = SingleInstanceLock::TryAcquire(kProgram, places);
      ASSERT_TRUE(lock);
      EXPECT_TRUE(lock->held()) << lock->problem();
      EXPECT_EQ(SingleInstanceLock::LockFilePaths(kProgram, places).size(), 1u);
      EXPECT_TRUE(fs::is_empty(victim));
      lock.reset();
    }
    // The cases with offset 0 share one folder name, so it is cleared for the next one. remove_all
    // deletes a link itself and leaves victim alone.
    fs::remove_all(folder);
  }
}

TEST_F(SingleInstanceTest, PlantedLockFilesAreNotUsed) {
  fs::path name = runtime_ / LockFileName(kProgram);
  fs::path target = dir_.path() / "target";
  struct Case {
    const char* name;
    void (*plant)(const fs::path& lockFile, const fs::path& target);
  };
  // The symlink's target does not exist, so an open that follows the link and creates the file
  // would make target appear; the checks on target below catch that.
  const Case cases[] = {
      {"symlink", [](const fs::path& l, const fs::path& t) { fs::create_symlink(t, l); }},
      {"fifo", [](const fs::path& l, const fs::path&) { ASSERT_EQ(::mkfifo(l.c_str(), 0600), 0); }},
      {"folder", [](const fs::path& l, const fs::path&) { fs::create_directory(l); }},
  };
  LockFolderPlaces withoutRuntime = places_;
  withoutRuntime.runtimeDir.clear();
  fs::path tmpName = PrivateTmp() / LockFileName(kProgram);
  fs::create_directory(PrivateTmp());
  // The folder is made good beforehand, so that only the planted file can be the reason for a
  // refusal.
  fs::permissions(PrivateTmp(), fs::perms::owner_all, fs::perm_options::replace);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant(name, target);
    {
      // That place is left out; the lock under /tmp still keeps other copies away.
      auto lock = SingleInstanceLock::TryAcquire(kProgram, places_);  // must not hang on the fifo
      ASSERT_TRUE(lock);
      EXPECT_TRUE(lock->held()) << lock->problem();
      EXPECT_FALSE(fs::exists(target));
      // This child has no runtime folder, so being refused proves that the parent locked the file
      // under tmpRoot_.
      EXPECT_EQ(ChildTries(kProgram, withoutRuntime), 1);
    }
    fs::remove(tmpName);  // the lock file just made, to plant one in its place
    // Needs a free name: making a symlink or fifo where a file already stands fails. The inner
    // scope has also ended, so the first lock is released.
    c.plant(tmpName, target);
    auto lock = SingleInstanceLock::TryAcquire(kProgram, places_);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->held()) << "no place left: runs without the lock";
    EXPECT_NE(lock->problem().find(name.string()), std::string::npos) << lock->problem();
    EXPECT_NE(lock->problem().find(tmpName.string()), std::string::npos) << lock->problem();
    EXPECT_FALSE(fs::exists(target));
    // Removes the link, fifo or empty folder itself, which frees the name for the next case.
    fs::remove(name);
    fs::remove(tmpName);
  }
}

}  // namespace
}  // namespace ravelko
