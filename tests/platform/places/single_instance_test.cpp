#include "platform/places/single_instance.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/unique_fd.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using ravelko::testing::TempDir;

using ravelko::testing::ScopedEnv;

// Used as user id and as group id when a child gives up root.
constexpr uid_t kNobody = 65534;

// Runs fn in a forked child and returns its exit status (or -1 when it did not exit normally).
template <typename Fn>
int InChild(Fn fn) {
  // The child leaves through _exit, so it neither runs the exit handlers nor flushes the output
  // buffers it copied from the test process.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when a lock on the file at `path` is held: a lock of its own on it cannot be had.
bool LockHeldOn(const fs::path& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when a fifo lies at the path, and
  // O_NOFOLLOW makes a link there fail to open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  // A missing file, or one that cannot be opened, counts as not locked.
  if (fd.get() < 0) return false;
  // flock belongs to the open file, so this fresh open conflicts even with a lock held by the same
  // process. Only EWOULDBLOCK means held; other errors do not.
  return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// 0: acquired, 1: another copy holds it, 2: no lock could be had.
int ChildTries(const LockFolderPlaces& places) {
  // The child's lock is a local of the lambda, so it is given up before the exit status is
  // reported and a successful try blocks nobody afterwards.
  return InChild([&] {
    auto lock = SingleInstanceLock::TryAcquire(places);
    if (!lock) return 1;
    return lock->held() ? 0 : 2;
  });
}

// Each test gets its own folders, so the user's real lock is not involved and a test may change
// places_ freely. stateHome stays unset here, which puts the state folder below home_.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = dir_.MakeDir("run");
    // The mode is set outright because a runtime folder open to others is passed over, and the
    // umask could otherwise decide the outcome.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    tmpRoot_ = dir_.MakeDir("tmp");
    // Like /tmp: anyone may add entries, and the test folder above it may be passed through.
    fs::permissions(tmpRoot_, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    // Mode 0711: a child running as another user must pass through this folder to reach tmpRoot_,
    // but need not list it.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::replace);
    home_ = dir_.MakeDir("home");
    places_.runtimeDir = runtime_.string();
    places_.tmpRoot = tmpRoot_.string();
    // The folders above belong to this user, so the ownership check passes unless a test changes
    // the uid.
    places_.uid = ::getuid();
    places_.home = home_.string();
  }

  fs::path PrivateTmp() const { return tmpRoot_ / ("ravelko-" + std::to_string(places_.uid)); }
  fs::path StateFolder() const { return home_ / ".local" / "state" / "ravelko"; }

  TempDir dir_;
  fs::path runtime_;
  fs::path tmpRoot_;
  fs::path home_;
  LockFolderPlaces places_;
};

TEST_F(SingleInstanceTest, SecondCopyIsRefusedUntilTheFirstReleases) {
  auto first = SingleInstanceLock::TryAcquire(places_);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->held()) << first->problem();
  EXPECT_EQ(ChildTries(places_), 1);
  // A second open in the same process is refused too: the lock belongs to the open file.
  EXPECT_EQ(SingleInstanceLock::TryAcquire(places_), nullptr);
  // Destroying the object is the release; the next child then gets the lock.
  first.reset();
  EXPECT_EQ(ChildTries(places_), 0);
}

TEST_F(SingleInstanceTest, LockEndsWithTheProcessThatHeldIt) {
  // The pipe lets the holder report that it has tried, so the parent does not test for the lock
  // too early.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    ::close(fds[0]);
    auto lock = SingleInstanceLock::TryAcquire(places_);
    char ok = (lock && lock->held()) ? 'y' : 'n';
    if (::write(fds[1], &ok, 1) != 1) ::_exit(3);
    ::pause();  // holds the lock until killed; never releases it by hand
    ::_exit(0);
  }
  ::close(fds[1]);
  char ok = 0;
  // Waits for the holder's report. The parent has closed its own write end, so a holder that dies
  // early gives end of file and a failed check here, not an endless wait.
  ASSERT_EQ(::read(fds[0], &ok, 1), 1);
  ::close(fds[0]);
  ASSERT_EQ(ok, 'y');
  EXPECT_EQ(SingleInstanceLock::TryAcquire(places_), nullptr);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // SIGKILL lets no destructor run, so the lock can only have ended with the kernel closing the
  // holder's files. The waitpid before this makes sure that has happened.
  auto lock = SingleInstanceLock::TryAcquire(places_);
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->held());
}

TEST_F(SingleInstanceTest, ProgramsStartedByTheHolderDoNotKeepTheLock) {
  auto lock = SingleInstanceLock::TryAcquire(places_);
  ASSERT_TRUE(lock && lock->held());
  // The pipe's write end closes on exec, so end of file on it means the program has started.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Forked while the lock is held, so until exec the child has a copy of the lock's descriptor,
  // and a copy that survived exec would keep the flock alive.
  pid_t editor = ::fork();
  if (editor == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  char byte;
  // Zero bytes is the end of file awaited. Releasing the lock before this point could fail the
  // test merely because the child had not reached exec yet.
  ASSERT_EQ(::read(fds[0], &byte, 1), 0);
  ::close(fds[0]);
  lock.reset();
  // Tried while the started program still runs; the result is kept so that the program is killed
  // before the check.
  int status = ChildTries(places_);
  ::kill(editor, SIGKILL);
  ::waitpid(editor, nullptr, 0);
  EXPECT_EQ(status, 0) << "the started program inherited the lock";
}

// The user's one lock: its place and name come from the user id and the password database, never
// from HOME, XDG_RUNTIME_DIR, XDG_STATE_HOME or the program's path, so a copy started with HOME
// unset, from cron, or through a hard link elsewhere meets the desktop's copy.
TEST(LockFolderPlacesTest, ForUserLooksAtNothingTheEnvironmentSays) {
  // The lambda confines the unset variable to this one call and gives the answer that the later
  // environments are compared with.
  const LockFolderPlaces plain = [] {
    ScopedEnv sandbox("RAVELKO_LOCK_DIR", std::nullopt);
    return LockFolderPlaces::ForUser();
  }();
  EXPECT_EQ(plain.uid, ::getuid());
  // Both stay empty, so the state folder is worked out from the home folder alone.
  EXPECT_EQ(plain.runtimeDir, "");
  EXPECT_EQ(plain.stateHome, "");
  struct Env {
    const char* name;
    std::optional<std::string> home, runtime, state;
  };
  // std::nullopt leaves the variable unset for that round. The values differ from the real ones,
  // so a lookup that used them would change the result.
  for (const Env& e : {Env{"HOME unset", std::nullopt, "/run/user/1000", "/s"},
                       Env{"another HOME", "/elsewhere", std::nullopt, std::nullopt},
                       Env{"relative HOME", "h", "/r", std::nullopt}}) {
    SCOPED_TRACE(e.name);
    ScopedEnv sandbox("RAVELKO_LOCK_DIR", std::nullopt);
    ScopedEnv home("HOME", e.home);
    ScopedEnv runtime("XDG_RUNTIME_DIR", e.runtime);
    ScopedEnv state("XDG_STATE_HOME", e.state);
    const LockFolderPlaces places = LockFolderPlaces::ForUser();
    EXPECT_EQ(places.home, plain.home);
    EXPECT_EQ(places.runtimeDir, "");
    EXPECT_EQ(StateLockFolder(places), StateLockFolder(plain));
  }
  // RAVELKO_LOCK_DIR is the exception: it moves the state folder, and ravelko is still appended to
  // it.
  ScopedEnv sandbox("RAVELKO_LOCK_DIR", "/sandbox");
  EXPECT_EQ(StateLockFolder(LockFolderPlaces::ForUser()), "/sandbox/ravelko");
}

TEST_F(SingleInstanceTest, LockFilesArePrivateInTheRuntimeFolderAndTheStateFolder) {
  auto lock = SingleInstanceLock::TryAcquire(places_);
  ASSERT_TRUE(lock && lock->held());
  // With a runtime folder and a usable home, one TryAcquire holds both files.
  const std::vector<fs::path> paths = {runtime_ / kLockFileName, StateFolder() / kLockFileName};
  for (const fs::path& path : paths) {
    EXPECT_TRUE(LockHeldOn(path)) << path;
    struct stat st {};
    // lstat does not follow links, so a link in place of the lock file would fail the regular file
    // check.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
  }
  EXPECT_FALSE(fs::exists(PrivateTmp())) << "nothing under /tmp while the home folder serves";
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
  // The state folder is what the two copies share. With run and run2 each could lock its own
  // runtime file, yet both need the one below home_, so the second is refused.
  for (const Case& c : {Case{"first has one, second none", runtime_.string(), ""},
                        Case{"first none, second has one", "", runtime_.string()},
                        Case{"different runtime folders", runtime_.string(), otherRuntime.string()}}) {
    SCOPED_TRACE(c.name);
    LockFolderPlaces first = places_;
    first.runtimeDir = c.firstRuntime;
    LockFolderPlaces second = places_;
    second.runtimeDir = c.secondRuntime;
    auto lock = SingleInstanceLock::TryAcquire(first);
    ASSERT_TRUE(lock && lock->held()) << (lock ? lock->problem() : "");
    EXPECT_EQ(ChildTries(second), 1);
    lock.reset();
    // Shows that the refusal came from the first copy and not from the second one's places.
    EXPECT_EQ(ChildTries(second), 0);
  }
}

TEST_F(SingleInstanceTest, ARefusedCopyLeavesNoLockBehind) {
  // The second copy takes the runtime folder's lock, then finds the one under /tmp held.
  LockFolderPlaces withoutRuntime = places_;
  withoutRuntime.runtimeDir.clear();
  // With no runtime folder and a usable home, this holds the state folder's lock alone; the
  // runtime folder's lock is free.
  auto first = SingleInstanceLock::TryAcquire(withoutRuntime);
  ASSERT_TRUE(first && first->held());
  EXPECT_EQ(SingleInstanceLock::TryAcquire(places_), nullptr);
  first.reset();
  // A runtime lock kept by the refused try would conflict here even within one process, and this
  // call would give null.
  auto second = SingleInstanceLock::TryAcquire(places_);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->held());
}

TEST_F(SingleInstanceTest, WithoutRuntimeFolderMakesThePrivateStateFolders) {
  places_.runtimeDir.clear();
  ::mode_t old = ::umask(0);  // the folders' modes must not depend on the caller's umask
  auto lock = SingleInstanceLock::TryAcquire(places_);
  ::umask(old);
  ASSERT_TRUE(lock && lock->held()) << (lock ? lock->problem() : "");
  // Every level made on the way is checked. Under umask 0, a folder made with a wider mode would
  // show it here.
  for (const fs::path& folder : {home_ / ".local", home_ / ".local" / "state", StateFolder()}) {
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  struct stat file {};
  ASSERT_EQ(::lstat((StateFolder() / kLockFileName).c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(ChildTries(places_), 1);
  EXPECT_FALSE(fs::exists(PrivateTmp()));
}

// An absolute stateHome wins; otherwise an absolute home gets .local/state; otherwise the result
// is empty. So stateHome "state" with home "/h" gives /h/.local/state/ravelko, and home "h" alone
// gives nothing.
TEST(StateLockFolderTest, FollowsTheBaseFolderRules) {
  struct Case {
    const char* name;
    std::string stateHome;
    std::string home;
    std::string expected;
  };
  for (const Case& c : {Case{"state home set", "/s/state", "/h", "/s/state/ravelko"},
                        Case{"state home unset", "", "/h", "/h/.local/state/ravelko"},
                        Case{"relative state home counts as unset", "state", "/h", "/h/.local/state/ravelko"},
                        Case{"nothing set", "", "", ""}, Case{"relative home", "", "h", ""},
                        Case{"state home without home", "/s", "", "/s/ravelko"}}) {
    SCOPED_TRACE(c.name);
    LockFolderPlaces places;
    places.stateHome = c.stateHome;
    places.home = c.home;
    EXPECT_EQ(StateLockFolder(places), c.expected);
  }
}

TEST_F(SingleInstanceTest, AMissingStateHomeIsMadeAndUsed) {
  places_.runtimeDir.clear();
  places_.stateHome = (dir_.path() / "xdg-state").string();
  auto lock = SingleInstanceLock::TryAcquire(places_);
  ASSERT_TRUE(lock && lock->held()) << (lock ? lock->problem() : "");
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "xdg-state" / "ravelko" / kLockFileName));
  // The base folder did not exist either, so it too is made for the user only.
  EXPECT_EQ(fs::status(dir_.path() / "xdg-state").permissions(), fs::perms::owner_all);
  // A usable stateHome replaces the default below home, it does not add to it.
  EXPECT_FALSE(fs::exists(StateFolder()));
}

TEST_F(SingleInstanceTest, UnsafeRuntimeFolderFallsBackToTheStateFolder) {
  struct Case {
    const char* name;
    std::string runtimeDir;
  };
  fs::path open = dir_.MakeDir("open-run");
  fs::permissions(open, fs::perms::all, fs::perm_options::replace);
  fs::path link = dir_.path() / "link-run";
  // The link leads to a folder that would pass by itself, so the refusal is due to the link.
  fs::create_directory_symlink(runtime_, link);
  for (const Case& c : {Case{"relative", "run"}, Case{"missing", (dir_.path() / "none").string()},
                        Case{"open to others", open.string()}, Case{"symlink", link.string()}}) {
    SCOPED_TRACE(c.name);
    places_.runtimeDir = c.runtimeDir;
    // Released at the end of each round; otherwise the next round would be refused by this one.
    auto lock = SingleInstanceLock::TryAcquire(places_);
    ASSERT_TRUE(lock && lock->held()) << (lock ? lock->problem() : "held by another");
    EXPECT_TRUE(LockHeldOn(StateFolder() / kLockFileName));
    // For the symlink case this path resolves into runtime_, so it also shows that nothing was
    // made in the link's target.
    EXPECT_FALSE(fs::exists(fs::path(c.runtimeDir) / kLockFileName)) << "the runtime folder is left out";
  }
}

// Makes `fn` run as the user nobody when the test runs as root; otherwise as the test's own user.
// Returns whether it ran as another user.
template <typename Fn>
bool AsAnotherUser(Fn fn) {
  // Only root can switch users. The false result tells the caller that whatever fn made belongs to
  // the test's own user.
  if (::geteuid() != 0) {
    fn();
    return false;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    // Groups go first: once the user id is no longer root, the process may not change them. The
    // real, effective and saved ids are all set, so root cannot be regained.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(3);
    fn();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the planting child failed";
  return true;
}

// What someone else can leave at /tmp/ravelko-<uid> before the user's first start.
struct Plant {
  // The makers capture nothing, which lets the lambdas in the table convert to plain function
  // pointers. place is the name to occupy, and victim is a folder that must stay empty.
  const char* name;
  void (*make)(const fs::path& place, const fs::path& victim);
  bool byAnotherUser;
};

const Plant kPlants[] = {
    {"folder of another user", [](const fs::path& p, const fs::path&) { ::mkdir(p.c_str(), 0700); }, true},
    {"file of another user",
     [](const fs::path& p, const fs::path&) { ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600)); }, true},
    {"symbolic link to a folder of ours",
     [](const fs::path& p, const fs::path& v) { fs::create_directory_symlink(v, p); }, false},
    {"dangling link of another user",
     [](const fs::path& p, const fs::path& v) { ::symlink((v / "none").c_str(), p.c_str()); }, true},
};

// Looks at the entry itself: a dangling link gives symlink, and only a free name gives not_found.
fs::file_type TypeOf(const fs::path& path) {
  return fs::symlink_status(path).type();
}

// The home folder is usable here, so the lock goes to the state folder and the plant should have
// no effect. Each plant is tried without and with a runtime folder.
TEST_F(SingleInstanceTest, NothingPlantedUnderTmpSwitchesTheLockOff) {
  fs::path victim = dir_.MakeDir("victim");
  fs::permissions(victim, fs::perms::owner_all, fs::perm_options::replace);
  for (const Plant& plant : kPlants) {
    for (bool withRuntime : {false, true}) {
      bool byAnother = false;
      if (plant.byAnotherUser)
        byAnother = AsAnotherUser([&] { plant.make(PrivateTmp(), victim); });
      else
        plant.make(PrivateTmp(), victim);
      SCOPED_TRACE(std::string(plant.name) + (withRuntime ? ", with a runtime folder" : ", from cron") +
                   (plant.byAnotherUser && !byAnother ? " (not root: planted by this user)" : ""));
      const fs::file_type planted = TypeOf(PrivateTmp());
      // Guards against a maker that failed quietly, since the rest of the round would then prove
      // nothing.
      ASSERT_NE(planted, fs::file_type::not_found);
      struct stat plantedStat {};
      ASSERT_EQ(::lstat(PrivateTmp().c_str(), &plantedStat), 0);
      if (byAnother) {
        EXPECT_EQ(plantedStat.st_uid, kNobody);
      }
      LockFolderPlaces places = places_;
      if (!withRuntime) places.runtimeDir.clear();
      {
        auto lock = SingleInstanceLock::TryAcquire(places);
        ASSERT_TRUE(lock);
        EXPECT_TRUE(lock->held()) << lock->problem();
        EXPECT_TRUE(LockHeldOn(StateFolder() / kLockFileName));
        // The second copy has no runtime folder, so being refused means that the first holds the
        // lock in the shared state folder.
        LockFolderPlaces fromCron = places_;
        fromCron.runtimeDir.clear();
        EXPECT_EQ(ChildTries(fromCron), 1) << "a second copy must be refused";
      }
      EXPECT_EQ(TypeOf(PrivateTmp()), planted);
      EXPECT_TRUE(fs::is_empty(victim));
      // Creating a file through the dangling link would have made this name.
      EXPECT_FALSE(fs::exists(victim / "none"));
      // Frees the name for the next plant. remove_all takes away a link itself, not the folder it
      // leads to.
      fs::remove_all(PrivateTmp());
    }
  }
}

// Only a home folder that cannot hold the state folder sends the lock to /tmp; there a plant
// still leaves no lock (the program says so at its start), and a clean place is made private.
TEST_F(SingleInstanceTest, AnUnusableHomeFallsBackToAPrivateFolderUnderTmp) {
  fs::path file = dir_.Write("home-file", "x");
  fs::path readOnly = dir_.MakeDir("read-only-home");
  // Mode 0500: the folder can be entered, but .local cannot be made in it.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  fs::path plantedState = dir_.MakeDir("planted-home");
  // The parents are proper folders, so only the last level, the link made next, is at fault.
  fs::create_directories(plantedState / ".local" / "state");
  fs::create_directory_symlink(dir_.MakeDir("elsewhere"), plantedState / ".local" / "state" / "ravelko");
  fs::path openState = dir_.MakeDir("open-home");
  fs::create_directories(openState / ".local" / "state" / "ravelko");
  fs::permissions(openState / ".local" / "state" / "ravelko", fs::perms::all, fs::perm_options::replace);
  struct Case {
    const char* name;
    std::string home;
    bool rootOnlyPasses;  // root writes into read-only folders
  };
  // Each home fails for a different reason, but all must end in the same fallback. "home" fails
  // for being relative, although the fixture has a folder of that name.
  for (const Case& c : {Case{"unset", "", false}, Case{"relative", "home", false},
                        Case{"missing", (dir_.path() / "gone").string(), false},
                        Case{"a file", file.string(), false}, Case{"read-only", readOnly.string(), true},
                        Case{"state folder is a symbolic link", plantedState.string(), false},
                        Case{"state folder open to others", openState.string(), false}}) {
    SCOPED_TRACE(c.name);
    if (c.rootOnlyPasses && ::geteuid() == 0) continue;
    LockFolderPlaces places = places_;
    places.runtimeDir.clear();
    places.home = c.home;
    ::mode_t old = ::umask(0);
    auto lock = SingleInstanceLock::TryAcquire(places);
    ::umask(old);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->held()) << lock->problem();
    // The lock is looked for at its fallback place, since held() alone does not say where it was
    // taken.
    EXPECT_TRUE(LockHeldOn(PrivateTmp() / kLockFileName));
    EXPECT_EQ(fs::status(PrivateTmp()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(ChildTries(places), 1);
    lock.reset();
    // The name must be free, because the second half of the round plants a link there.
    fs::remove_all(PrivateTmp());

    fs::path victim = dir_.MakeDir("victim");
    fs::create_directory_symlink(victim, PrivateTmp());
    // Now both the home and the /tmp place are unusable. The result is an object without a lock,
    // not null, because null would say that another copy is running.
    lock = SingleInstanceLock::TryAcquire(places);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->held());
    // The problem text must name the refused folder, so that the user can find it.
    EXPECT_NE(lock->problem().find(PrivateTmp().string()), std::string::npos) << lock->problem();
    EXPECT_TRUE(fs::is_empty(victim));
    lock.reset();
    fs::remove(PrivateTmp());
  }
}

TEST_F(SingleInstanceTest, UnsafeTmpFolderIsRefusedAndNothingIsLocked) {
  places_.runtimeDir.clear();
  places_.home.clear();  // the /tmp stand-in is only used without a home folder
  fs::path victim = dir_.MakeDir("victim");
  fs::permissions(victim, fs::perms::owner_all, fs::perm_options::replace);
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& folder, const fs::path& victim);
    uid_t uidOffset;  // a uid other than the folder's owner stands for "made by another user"
  };
  // Each entry spoils one property of the folder. The last makes a proper folder but asks with a
  // uid one higher: as user 1000, ravelko-1001 is made, belongs to 1000, and fails the ownership
  // check for 1001.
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
         // Mode 0740: a single group bit is enough for a refusal, even without write access.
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
    places.uid = places_.uid + c.uidOffset;
    // Built from the altered uid, because PrivateTmp() knows only the fixture's own.
    fs::path folder = tmpRoot_ / ("ravelko-" + std::to_string(places.uid));
    c.prepare(folder, victim);
    auto lock = SingleInstanceLock::TryAcquire(places);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->held());
    EXPECT_NE(lock->problem().find(folder.string()), std::string::npos) << lock->problem();
    EXPECT_FALSE(LockHeldOn(folder / kLockFileName));
    EXPECT_TRUE(fs::is_empty(victim));
    // Left out for the altered uid, to which the runtime folder does not belong either.
    if (c.uidOffset == 0) {  // with a safe runtime folder the lock is taken there alone
      places.runtimeDir = runtime_.string();
      lock = SingleInstanceLock::TryAcquire(places);
      ASSERT_TRUE(lock);
      EXPECT_TRUE(lock->held()) << lock->problem();
      EXPECT_TRUE(LockHeldOn(runtime_ / kLockFileName));
      EXPECT_FALSE(fs::exists(folder / kLockFileName)) << "the unsafe folder is left out";
      EXPECT_TRUE(fs::is_empty(victim));
      lock.reset();
    }
    fs::remove_all(folder);
  }
}

TEST_F(SingleInstanceTest, PlantedLockFilesAreNotUsed) {
  fs::path name = runtime_ / kLockFileName;
  // Does not exist, so a lock file opened for creation through the planted link would make it and
  // be noticed.
  fs::path target = dir_.path() / "target";
  struct Case {
    const char* name;
    void (*plant)(const fs::path& lockFile, const fs::path& target);
  };
  const Case cases[] = {
      {"symlink", [](const fs::path& l, const fs::path& t) { fs::create_symlink(t, l); }},
      {"fifo", [](const fs::path& l, const fs::path&) { ASSERT_EQ(::mkfifo(l.c_str(), 0600), 0); }},
      {"folder", [](const fs::path& l, const fs::path&) { fs::create_directory(l); }},
  };
  // The lock file in the state folder, or in its stand-in under /tmp when there is no home.
  for (bool withHome : {true, false}) {
    LockFolderPlaces places = places_;
    if (!withHome) places.home.clear();
    LockFolderPlaces fromCron = places;
    fromCron.runtimeDir.clear();
    // The place tried whether or not there is a runtime folder.
    const fs::path folder = withHome ? StateFolder() : PrivateTmp();
    const fs::path alwaysName = folder / kLockFileName;
    fs::create_directories(folder);
    // A folder of mode 0700 passes, so that a refusal can only come from the lock file planted in
    // it.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withHome ? " in the state folder" : " under /tmp"));
      c.plant(name, target);
      {
        // That place is left out; the always-taken lock still keeps other copies away.
        auto lock = SingleInstanceLock::TryAcquire(places);  // must not hang on the fifo
        ASSERT_TRUE(lock);
        // One usable place is enough for held(), even though the runtime folder's file was
        // refused.
        EXPECT_TRUE(lock->held()) << lock->problem();
        EXPECT_FALSE(fs::exists(target));
        // The child has no runtime folder, so it is refused by the lock in the remaining place.
        EXPECT_EQ(ChildTries(fromCron), 1);
      }
      // The block above has ended and released the lock, so no holder is left on the removed file.
      fs::remove(alwaysName);  // the lock file just made, to plant one in its place
      c.plant(alwaysName, target);
      auto lock = SingleInstanceLock::TryAcquire(places);
      ASSERT_TRUE(lock);
      EXPECT_FALSE(lock->held()) << "no place left: runs without the lock";
      // Both refused places must be named, not just the last one tried.
      EXPECT_NE(lock->problem().find(name.string()), std::string::npos) << lock->problem();
      EXPECT_NE(lock->problem().find(alwaysName.string()), std::string::npos) << lock->problem();
      EXPECT_FALSE(fs::exists(target));
      // Both names must be free again, since making a link, fifo or folder does not replace an
      // existing entry.
      fs::remove(name);
      fs::remove(alwaysName);
    }
  }
}

}  // namespace
}  // namespace ravelko
