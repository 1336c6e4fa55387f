/*
 * Lets one process at a time hold a lock for a given program path and user. The lock is an flock
 * on a file named after a hash of the path, in a folder whose owner and mode are checked first.
 * TryAcquire has three outcomes: a null pointer when the lock is already held, an object owning
 * the locked descriptor, or an object with descriptor -1 and a problem text when no lock could be
 * set up. The lock lives in the kernel, not in the file's existence, so a file left behind does
 * not block the next start.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/unique_fd.h"

namespace ravelko {
namespace {

std::string ErrnoText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// An empty result means the folder is accepted. Any group or other permission bit refuses it: 0700
// & 077 is 0 and passes, 0750 & 077 is 050 and does not.
std::string ReasonFromStat(const struct stat& st, uid_t uid) {
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != uid) return "belongs to another user";
  if ((st.st_mode & 077) != 0) return "is open to other users";
  return {};
}


// Opens a folder without following a link at its last step and checks the opened folder itself,
// so nothing can be swapped in between the check and the use.
int OpenSafeFolder(const std::string& folder, uid_t uid, std::string* problem) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    // Saved at once, because the lstat below may overwrite errno.
    int error = errno;
    struct stat st {};
    // Serves the message only: with these flags the error for a link can read like that of an
    // ordinary file.
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      *problem = folder + " is a symbolic link";
    else
      *problem = ErrnoText(folder, error);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *problem = ErrnoText(folder, errno);
    return -1;
  }
  if (std::string reason = ReasonFromStat(st, uid); !reason.empty()) {
    *problem = folder + " " + reason;
    return -1;
  }
  // The caller owns the descriptor from here on.
  return fd.release();
}

std::string PrivateTmpFolder(const LockFolderPlaces& places) {
  return places.tmpRoot + "/ravelko-" + std::to_string(places.uid);
}

// The folder to hold the lock file, opened: the runtime folder if it is safe, else the private
// folder under the temporary root, made if missing. Sets *folder to the one chosen.
int OpenLockFolder(const LockFolderPlaces& places, std::string* folder, std::string* problem) {
  std::string runtimeProblem;
  if (!places.runtimeDir.empty() && places.runtimeDir.front() == '/') {
    int fd = OpenSafeFolder(places.runtimeDir, places.uid, &runtimeProblem);
    if (fd >= 0) {
      *folder = places.runtimeDir;
      return fd;
    }
  }
  std::string tmpFolder = PrivateTmpFolder(places);
  // An existing folder is no error here, since OpenSafeFolder then checks its type, owner and mode
  // just as for a new one.
  if (::mkdir(tmpFolder.c_str(), 0700) != 0 && errno != EEXIST) {
    *problem = ErrnoText(tmpFolder, errno);
    return -1;
  }
  int fd = OpenSafeFolder(tmpFolder, places.uid, problem);
  if (fd >= 0) *folder = tmpFolder;
  return fd;
}

}  // namespace

LockFolderPlaces LockFolderPlaces::FromEnvironment() {
  LockFolderPlaces places;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) places.runtimeDir = runtime;
  places.uid = ::getuid();
  return places;
}

std::string LockFileName(const std::string& programHostPath) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a, 64 bits: stable across builds and runs
  for (char c : programHostPath) {
    // The cast keeps bytes from 0x80 up from being sign-extended and flipping the upper bits of
    // the hash. An empty path skips the loop and gives "ravelko-cbf29ce484222325.lock".
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  // Sixteen hex digits and the closing zero.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
  return std::string("ravelko-") + hex + ".lock";
}

std::string UnsafeFolderReason(const std::string& folder, uid_t uid) {
  // lstat, not stat, so that a link is reported as a link instead of being judged by its target.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return ErrnoText(folder, errno);
  return ReasonFromStat(st, uid);
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

std::string SingleInstanceLock::LockFilePath(const std::string& programHostPath) {
  return LockFilePath(programHostPath, LockFolderPlaces::FromEnvironment());
}

std::string SingleInstanceLock::LockFilePath(const std::string& programHostPath,
                                             const LockFolderPlaces& places, std::string* problem) {
  std::string folder;
  std::string why;
  // Opening the folder is how it is chosen, so asking for the path may create the private folder,
  // though not the lock file.
  UniqueFd dir(OpenLockFolder(places, &folder, &why));
  if (problem) *problem = why;
  if (dir.get() < 0) return {};
  return folder + "/" + LockFileName(programHostPath);
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::TryAcquire(const std::string& programHostPath) {
  return TryAcquire(programHostPath, LockFolderPlaces::FromEnvironment());
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::TryAcquire(const std::string& programHostPath,
                                                                   const LockFolderPlaces& places) {
  auto without = [](std::string problem) {
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(-1, std::move(problem)));
  };
  std::string folder;
  std::string problem;
  UniqueFd dir(OpenLockFolder(places, &folder, &problem));
  if (dir.get() < 0) return without(problem);

  // O_NONBLOCK: a FIFO planted under the name must not hang the start.
  std::string name = LockFileName(programHostPath);
  // Opened relative to the checked descriptor, so renaming or replacing the folder's path
  // meanwhile cannot lead elsewhere.
  UniqueFd fd(::openat(dir.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                 0600));
  if (fd.get() < 0) return without(ErrnoText(folder + "/" + name, errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return without(ErrnoText(folder + "/" + name, errno));
  // O_CREAT also opens a file that was already there, so its type and owner are checked before
  // locking.
  if (!S_ISREG(st.st_mode) || st.st_uid != places.uid)
    return without(folder + "/" + name + " is not a lock file of ours");

  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Another open of the file holds the lock. An flock belongs to the open file, so a second call
    // in this same process ends here too.
    if (errno == EWOULDBLOCK) return nullptr;
    return without(ErrnoText(folder + "/" + name, errno));
  }
  return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd.release(), {}));
}

}  // namespace ravelko
