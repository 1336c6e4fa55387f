#include "platform/child_reaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace ravelko {
namespace {

class Reaper {
 public:
  Reaper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  void Adopt(pid_t child) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));  // close-on-exec
    if (pidfd < 0 || wake_ < 0) {
      const bool alreadyReaped = pidfd < 0 && errno == ESRCH;
      if (pidfd >= 0) ::close(pidfd);
      // No process descriptors here (an old kernel): one waiting thread for this child.
      if (!alreadyReaped) std::thread([child] { WaitFor(child); }).detach();
      return;
    }
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      incoming_.push_back({child, pidfd});
      // One wake-up stands for every child handed over until the reaper takes them.
      wake = !wakePending_;
      wakePending_ = true;
      if (!running_) {
        running_ = true;
        std::thread([this] { Run(); }).detach();
      }
    }
    if (wake) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
  }

 private:
  struct Child {
    pid_t pid;
    int pidfd;
  };

  static void WaitFor(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  void Run() {
    std::vector<Child> children;
    std::vector<pollfd> fds;
    for (;;) {
      fds.assign(1, pollfd{wake_, POLLIN, 0});
      for (const Child& child : children) fds.push_back(pollfd{child.pidfd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR: wait again
      if (fds[0].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
        const std::lock_guard lock(mutex_);
        children.insert(children.end(), incoming_.begin(), incoming_.end());
        incoming_.clear();
        wakePending_ = false;
      }
      // fds[k + 1] belongs to children[k] as it was before the new ones were appended.
      std::vector<Child> alive;
      for (std::size_t k = 0; k < children.size(); ++k) {
        const bool polled = k + 1 < fds.size();
        if (polled && fds[k + 1].revents != 0) {
          while (::waitpid(children[k].pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
          }
          ::close(children[k].pidfd);
        } else {
          alive.push_back(children[k]);
        }
      }
      children = std::move(alive);
    }
  }

  const int wake_;
  std::mutex mutex_;
  std::vector<Child> incoming_;
  bool running_ = false;
  bool wakePending_ = false;
};

}  // namespace

void ReapWhenDone(pid_t child) {
  // Never destroyed: its thread runs until the program ends.
  static Reaper* const reaper = new Reaper();
  reaper->Adopt(child);
}

}  // namespace ravelko
