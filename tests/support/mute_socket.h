// A Unix socket that takes connections and never answers: what a hung display server looks like
// to a client. Connections wait in its queue; nothing is ever read or written.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace ravelko::testing {

class MuteSocket {
 public:
  // A socket file at `path` (a Wayland display in a runtime folder of the test's own).
  static MuteSocket AtPath(const std::filesystem::path& path) { return MuteSocket(path.string(), false); }

  // An X11 display of a free number, as an abstract socket ("@/tmp/.X11-unix/X<n>", which libxcb
  // tries first), so nothing is written into the machine's /tmp/.X11-unix. display() is empty when
  // no number was free.
  static MuteSocket X11Display() {
    for (int number = 6200; number < 6400; ++number) {
      const std::string n = std::to_string(number);
      if (std::filesystem::exists("/tmp/.X11-unix/X" + n) || std::filesystem::exists("/tmp/.X" + n + "-lock"))
        continue;
      MuteSocket socket("/tmp/.X11-unix/X" + n, true);
      if (socket.listening()) {
        socket.display_ = ":" + n;
        return socket;
      }
    }
    return MuteSocket("", true);
  }

  MuteSocket(MuteSocket&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), display_(std::move(other.display_)) {}
  MuteSocket(const MuteSocket&) = delete;
  MuteSocket& operator=(const MuteSocket&) = delete;
  ~MuteSocket() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool listening() const { return fd_ >= 0; }
  const std::string& display() const { return display_; }

 private:
  MuteSocket(const std::string& name, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;  // an abstract name begins with a zero byte
    if (name.empty() || name.size() + offset >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd_, 128) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }

  int fd_ = -1;
  std::string display_;
};

}  // namespace ravelko::testing
