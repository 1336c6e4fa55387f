// A file descriptor that is closed on every way out of the scope that owns it.
#pragma once

#include <unistd.h>

namespace ravelko {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }

  // Gives the descriptor up without closing it.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes now, reporting whether close() succeeded (a write's last chance to fail).
  bool Close() noexcept { return ::close(release()) == 0; }

 private:
  int fd_;
};

}  // namespace ravelko
