#include "platform/child_reaper.h"

#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace ravelko {
namespace {

// Each child's process descriptor is put into one epoll set as it is handed over; the reaper's
// thread waits on the set and so wakes only for children that have ended, however many still run.
class Reaper {
 public:
  Reaper() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (epoll_ >= 0) std::thread([this] { Run(); }).detach();
  }

  void Adopt(pid_t child) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));  // close-on-exec
    if (pidfd >= 0 && epoll_ >= 0) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(child)) << 32) |
                       static_cast<std::uint32_t>(pidfd);
      if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, pidfd, &event) == 0) return;
    }
    const bool alreadyReaped = pidfd < 0 && errno == ESRCH;
    if (pidfd >= 0) ::close(pidfd);
    // No process descriptors here (an old kernel): one waiting thread for this child.
    if (!alreadyReaped) std::thread([child] { WaitFor(child); }).detach();
  }

 private:
  static void WaitFor(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  [[noreturn]] void Run() {
    std::array<epoll_event, 64> ended{};
    for (;;) {
      const int count = ::epoll_wait(epoll_, ended.data(), static_cast<int>(ended.size()), -1);
      for (int k = 0; k < count; ++k) {
        const std::uint64_t data = ended[static_cast<std::size_t>(k)].data.u64;
        const auto child = static_cast<pid_t>(data >> 32);
        const auto pidfd = static_cast<int>(data & 0xFFFFFFFFu);
        while (::waitpid(child, nullptr, WNOHANG) < 0 && errno == EINTR) {
        }
        ::close(pidfd);  // leaves the epoll set with it
      }
    }
  }

  const int epoll_;
};

}  // namespace

void ReapWhenDone(pid_t child) {
  // Never destroyed: its thread runs until the program ends.
  static Reaper* const reaper = new Reaper();
  reaper->Adopt(child);
}

}  // namespace ravelko
