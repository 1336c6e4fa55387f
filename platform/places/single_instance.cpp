#include "platform/places/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/common/result.h"
#include "platform/places/user_home.h"
#include "text/host_path.h"

namespace ravelko {
namespace {

// A failure with the errno's text after what it was about.
Failure ErrnoFailure(const std::string& what, int error) {
  return Failure(error, what + ": " + std::strerror(error));
}

std::string ReasonFromStat(const struct stat& st, uid_t uid) {
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != uid) return "belongs to another user";
  if ((st.st_mode & 077) != 0) return "is open to other users";
  return {};
}

// Opens a folder without following a link at its last step and checks the opened folder itself,
// so nothing can be swapped in between the check and the use.
Result<UniqueFd> OpenSafeFolder(const std::string& folder, uid_t uid) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    int error = errno;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return Failure(ELOOP, folder + " is a symbolic link");
    return ErrnoFailure(folder, error);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return ErrnoFailure(folder, errno);
  if (std::string reason = ReasonFromStat(st, uid); !reason.empty())
    return Failure(EPERM, folder + " " + reason);
  return fd;
}

std::string PrivateTmpFolder(const LockFolderPlaces& places) {
  return JoinHost(places.tmpRoot, "ravelko-" + std::to_string(places.uid));
}

// The extra folder, opened, when it is set and safe. Unset, it is ENOENT with no text: nothing to
// report.
Result<UniqueFd> OpenRuntimeFolder(const LockFolderPlaces& places) {
  if (places.runtimeDir.empty()) return Failure(ENOENT);
  if (!IsHostPath(places.runtimeDir)) return Failure(EINVAL, places.runtimeDir + " is not an absolute path");
  return OpenSafeFolder(places.runtimeDir, places.uid);
}

// The private folder under the temporary root, made if missing and opened when safe.
Result<UniqueFd> OpenPrivateTmpFolder(const LockFolderPlaces& places) {
  std::string tmpFolder = PrivateTmpFolder(places);
  if (::mkdir(tmpFolder.c_str(), 0700) != 0 && errno != EEXIST) return ErrnoFailure(tmpFolder, errno);
  return OpenSafeFolder(tmpFolder, places.uid);
}

// The folders to make, outermost first, for the state folder: $XDG_STATE_HOME itself may be
// missing, the home folder may not (it is never made).
std::vector<std::string> StateFoldersToMake(const LockFolderPlaces& places) {
  if (IsHostPath(places.stateHome)) return {places.stateHome, places.stateHome + "/ravelko"};
  if (IsHostPath(places.home))
    return {places.home + "/.local", places.home + "/.local/state", places.home + "/.local/state/ravelko"};
  return {};
}

// The state folder, made 0700 where missing and opened when safe, or why the home folder cannot
// hold it.
Result<UniqueFd> OpenStateFolder(const LockFolderPlaces& places) {
  const std::vector<std::string> folders = StateFoldersToMake(places);
  if (folders.empty())
    return Failure(
        ENOENT, places.home.empty() ? "HOME is not set" : "HOME " + places.home + " is not an absolute path");
  for (const std::string& folder : folders) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return ErrnoFailure(folder, errno);
  }
  return OpenSafeFolder(folders.back(), places.uid);
}

struct LockFolder {
  std::string path;
  UniqueFd fd;
};

// The folders to hold lock files, in the fixed order every copy takes them: the extra folder when
// one is set and safe (tests only), then the state folder, or the private folder under the
// temporary root when the state folder cannot be had; every copy of the user meets in the state
// folder or the one under the temporary root. A folder that cannot be used is left out and its
// reason added to *problems.
std::vector<LockFolder> OpenLockFolders(const LockFolderPlaces& places, std::vector<std::string>* problems) {
  std::vector<LockFolder> folders;
  if (Result<UniqueFd> fd = OpenRuntimeFolder(places); fd)
    folders.push_back({places.runtimeDir, std::move(*fd)});
  else if (!fd.failure().text.empty())
    problems->push_back(fd.failure().text);
  if (Result<UniqueFd> fd = OpenStateFolder(places); fd) {
    folders.push_back({StateLockFolder(places), std::move(*fd)});
    return folders;
  } else {
    problems->push_back(fd.failure().text);
  }
  if (Result<UniqueFd> fd = OpenPrivateTmpFolder(places); fd)
    folders.push_back({PrivateTmpFolder(places), std::move(*fd)});
  else
    problems->push_back(fd.failure().text);
  return folders;
}

// Opens the lock file in a folder and takes the lock without waiting: the descriptor that holds
// it, or EWOULDBLOCK when another copy holds it, or why the file cannot be used.
Result<UniqueFd> LockIn(const LockFolder& folder, const std::string& name, uid_t uid) {
  const std::string path = JoinHost(folder.path, name);
  // O_NONBLOCK: a FIFO planted under the name must not hang the start.
  UniqueFd fd(::openat(folder.fd.get(), name.c_str(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600));
  if (fd.get() < 0) return ErrnoFailure(path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return ErrnoFailure(path, errno);
  if (!S_ISREG(st.st_mode) || st.st_uid != uid) return Failure(EPERM, path + " is not a lock file of ours");
  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno == EWOULDBLOCK ? Failure(EWOULDBLOCK) : ErrnoFailure(path, errno);
  return fd;
}

std::string JoinProblems(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += (text.empty() ? "" : "; ") + problem;
  return text;
}

}  // namespace

LockFolderPlaces LockFolderPlaces::ForUser() {
  LockFolderPlaces places;
  places.uid = ::getuid();
  // Never $HOME: two copies started with different $HOME values are still one user's, and must
  // find the same lock.
  places.home = PasswordDatabaseHome(places.uid);
  if (const char* sandbox = std::getenv("RAVELKO_LOCK_DIR")) places.stateHome = sandbox;
  return places;
}

std::string StateLockFolder(const LockFolderPlaces& places) {
  const std::vector<std::string> folders = StateFoldersToMake(places);
  return folders.empty() ? std::string() : folders.back();
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::TryAcquire() {
  return TryAcquire(LockFolderPlaces::ForUser());
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::TryAcquire(const LockFolderPlaces& places) {
  std::vector<std::string> problems;
  const std::string name = kLockFileName;
  std::vector<UniqueFd> held;
  // Every usable place is locked, in order; one held by another copy means that copy runs.
  for (const LockFolder& folder : OpenLockFolders(places, &problems)) {
    Result<UniqueFd> fd = LockIn(folder, name, places.uid);
    if (fd)
      held.push_back(std::move(*fd));
    else if (fd.error() == EWOULDBLOCK)  // the locks taken so far go with `held`
      return nullptr;
    else  // a lock file we cannot trust or open: that place is left out
      problems.push_back(fd.failure().text);
  }
  const std::string problem = held.empty() ? JoinProblems(problems) : std::string();
  return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(std::move(held), problem));
}

}  // namespace ravelko
