// One copy at a time: an exclusive advisory lock named after the program's full path.
#pragma once

#include <memory>
#include <string>

namespace ravelko {

class SingleInstanceLock {
 public:
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // The lock for this program path, or nullptr when another copy holds it.
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::string& programHostPath);

  // The lock file's path for a program path ($XDG_RUNTIME_DIR, else a private folder under /tmp).
  static std::string LockFilePath(const std::string& programHostPath);

 private:
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace ravelko
