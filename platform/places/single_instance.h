// One copy per user at a time: an exclusive advisory lock, "ravelko.lock", at one place per user
// found from the user id and the password database alone, so that every copy of the user meets
// there whatever its environment says (HOME unset, another XDG_RUNTIME_DIR, cron, ssh, sudo -u)
// and wherever the program lies (another copy, a hard link in another folder): the state folder
// in the home folder the password database gives (~/.local/state/ravelko, made 0700). Only when
// that home cannot hold it (none, missing, read-only) does a folder of the user's own under /tmp
// ("/tmp/ravelko-<uid>", mode 0700) stand in. A sandbox that must keep its copies apart from the
// user's (the tests) names its own folder in $RAVELKO_LOCK_DIR: the lock is then taken in
// $RAVELKO_LOCK_DIR/ravelko. A folder or lock file that another user could have prepared (not ours,
// a symlink, open to others) is never used: that place is left out, and with no place left the
// program runs without the lock rather than trust one, so nobody else can stop it from starting.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/unique_fd.h"

namespace ravelko {

// Where lock files may go. ForUser() takes the real user id, that user's home from the password
// database and, for sandboxes, $RAVELKO_LOCK_DIR; tests put their own folders here.
struct LockFolderPlaces {
  std::string runtimeDir;  // an extra place taken first when set and safe (only tests set it)
  std::string tmpRoot = "/tmp";
  uid_t uid = 0;
  std::string stateHome;  // the sandbox's folder ($RAVELKO_LOCK_DIR); empty when unset
  std::string home;       // the password database's home of uid

  static LockFolderPlaces ForUser();
};

// The lock file's name: one for every copy of the user, wherever the program lies.
inline constexpr char kLockFileName[] = "ravelko.lock";

class SingleInstanceLock {
 public:
  // The user's lock, or nullptr when another copy holds it in any of the places. When no safe
  // folder or lock file can be had, the result holds no lock (held() false, problem() says why).
  static std::unique_ptr<SingleInstanceLock> TryAcquire();
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const LockFolderPlaces& places);

  bool held() const noexcept { return !fds_.empty(); }
  const std::string& problem() const noexcept { return problem_; }

 private:
  SingleInstanceLock(std::vector<UniqueFd> fds, std::string problem)
      : fds_(std::move(fds)), problem_(std::move(problem)) {}
  std::vector<UniqueFd> fds_;  // closing the only descriptors releases the locks
  std::string problem_;
};

// The folder of the always-taken lock: "<stateHome>/ravelko" when stateHome is an absolute path
// (a relative one counts as unset), else "<home>/.local/state/ravelko"; empty when home is unset or
// not absolute either.
std::string StateLockFolder(const LockFolderPlaces& places);

}  // namespace ravelko
