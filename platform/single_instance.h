// One copy at a time: an exclusive advisory lock named after the program's full path.
//
// The lock is taken in the user's runtime folder ($XDG_RUNTIME_DIR) when it is set and safe, and
// always in the user's state folder ($XDG_STATE_HOME/ravelko, by default ~/.local/state/ravelko,
// made 0700), in that order, so that a copy started without $XDG_RUNTIME_DIR (cron, ssh) still
// meets the desktop's copy in a place no other user can prepare. Only when the home folder cannot
// hold the state folder (HOME unset, not absolute, missing or read-only) does a folder of the
// user's own under /tmp ("/tmp/ravelko-<uid>", mode 0700) stand in for it. A folder or lock file
// that another user could have prepared (not ours, a symlink, open to others) is never used: that
// place is left out, and with no place left the program runs without the lock rather than trust
// one, so nobody else can stop it from starting.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

namespace ravelko {

// Where lock files may go. FromEnvironment() reads $XDG_RUNTIME_DIR, $XDG_STATE_HOME, $HOME and
// the real user id; tests put their own folders here.
struct LockFolderPlaces {
  std::string runtimeDir;  // $XDG_RUNTIME_DIR; empty when unset
  std::string tmpRoot = "/tmp";
  uid_t uid = 0;
  std::string stateHome;  // $XDG_STATE_HOME; empty when unset
  std::string home;       // $HOME; empty when unset

  static LockFolderPlaces FromEnvironment();
};

class SingleInstanceLock {
 public:
  // The lock for this program path, or nullptr when another copy holds it in any of the places.
  // When no safe folder or lock file can be had, the result holds no lock (held() false, problem()
  // says why).
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::string& programHostPath);
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::string& programHostPath,
                                                        const LockFolderPlaces& places);

  bool held() const noexcept { return !fds_.empty(); }
  const std::string& problem() const noexcept { return problem_; }

 private:
  SingleInstanceLock(std::vector<UniqueFd> fds, std::string problem)
      : fds_(std::move(fds)), problem_(std::move(problem)) {}
  std::vector<UniqueFd> fds_;  // closing the only descriptors releases the locks
  std::string problem_;
};

// The folder of the always-taken lock: "$XDG_STATE_HOME/ravelko" when that is an absolute path
// (a relative one counts as unset), else "$HOME/.local/state/ravelko"; empty when HOME is unset or
// not absolute either.
std::string StateLockFolder(const LockFolderPlaces& places);

// The lock file's name for a program path: "ravelko-" + 16 hex digits of its FNV-1a hash + ".lock".
std::string LockFileName(const std::string& programHostPath);

}  // namespace ravelko
