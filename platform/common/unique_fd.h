// A file descriptor that is closed on every way out of the scope that owns it. It can be moved
// (into a container, out of a function), never copied.
#pragma once

#include <unistd.h>

#include <utility>

namespace ravelko {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) UniqueFd(std::exchange(fd_, other.release()));  // closes the old one
    return *this;
  }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() noexcept { return std::exchange(fd_, -1); }

  // Closes now, reporting whether close() succeeded (a write's last chance to fail).
  bool Close() noexcept { return ::close(release()) == 0; }

 private:
  int fd_;
};

}  // namespace ravelko
