#include "platform/child_reaper.h"

#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

namespace ravelko {
namespace {

// How long the reaper lets ended children gather before it takes them (they stay zombies that long).
constexpr std::chrono::milliseconds kGather(20);

// A waiting thread needs next to no stack.
constexpr std::size_t kWaiterStack = 256 * 1024;

void* WaitForChild(void* argument) {
  const auto child = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(argument));
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return nullptr;
}

// One small detached thread waiting for this child alone: where process descriptors are not to
// be had (a kernel before 5.3) or the reaper's set takes no more.
void WaitInThreadOfItsOwn(pid_t child) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return;
  ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  ::pthread_attr_setstacksize(&attributes, kWaiterStack);
  pthread_t waiter;
  const int error = ::pthread_create(&waiter, &attributes, WaitForChild,
                                     reinterpret_cast<void*>(static_cast<std::intptr_t>(child)));
  ::pthread_attr_destroy(&attributes);
  // No thread to be had: at least a child that has already ended is taken now.
  if (error != 0) ::waitpid(child, nullptr, WNOHANG);
}

std::uint64_t Pack(pid_t child, int pidfd) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(child)) << 32) |
         static_cast<std::uint32_t>(pidfd);
}

// Each child's process descriptor goes into one epoll set as the child is handed over, from the
// starting thread, without waking the reaper; its one thread wakes only for children that ended.
//
// A descriptor leaves the set by EPOLL_CTL_DEL before it is closed. A close alone would not end
// its registration: a child being started at that moment holds a copy of the descriptor until
// its exec, and epoll drops an entry only when the last copy goes, so the entry would fire again
// with its old number, which by then may belong to a later child's descriptor.
class Reaper {
 public:
  Reaper() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (epoll_ < 0) return;
    try {
      std::thread([this] { Run(); }).detach();
    } catch (const std::system_error&) {
      ::close(epoll_);
      epoll_ = -1;
    }
  }

  void Adopt(pid_t child) {
    if (epoll_ >= 0) {
      // (By number: glibc 2.36 declares pidfd_open without C linkage for C++.) Close-on-exec.
      const auto pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
      if (pidfd >= 0) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = Pack(child, pidfd);
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, pidfd, &event) == 0) return;
        ::close(pidfd);
      }
    }
    WaitInThreadOfItsOwn(child);
  }

 private:
  [[noreturn]] void Run() {
    // Signals for the process go to its other threads.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::array<epoll_event, 64> ended{};
    for (;;) {
      int count = ::epoll_wait(epoll_, ended.data(), static_cast<int>(ended.size()), -1);
      while (count > 0) {
        bool tookAny = false;
        for (int k = 0; k < count; ++k)
          tookAny = Take(ended[static_cast<std::size_t>(k)].data.u64) || tookAny;
        if (!tookAny) break;
        count = ::epoll_wait(epoll_, ended.data(), static_cast<int>(ended.size()), 0);
      }
      // Children that end close together (the editors of one call-up) are taken together after
      // this pause: a wake-up for each would take the processor from the thread starting the
      // next ones, which costs a call-up of 200 files about a third more.
      std::this_thread::sleep_for(kGather);
    }
  }

  // True when the child was taken (or was no longer ours to take).
  bool Take(std::uint64_t packed) {
    const auto child = static_cast<pid_t>(packed >> 32);
    const auto pidfd = static_cast<int>(packed & 0xFFFFFFFFu);
    // The process descriptor names this very child, whatever became of its number.
    siginfo_t info{};
    int result;
    while ((result = ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG)) < 0 &&
           errno == EINTR) {
    }
    if (result < 0 && errno == EINVAL) ::waitpid(child, nullptr, WNOHANG);  // a 5.3 kernel: no P_PIDFD
    if (result == 0 && info.si_pid == 0) return false;  // not ended after all: it fires again when it is
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, pidfd, nullptr);
    ::close(pidfd);
    return true;
  }

  int epoll_;
};

}  // namespace

void ReapWhenDone(pid_t child) {
  // Never destroyed: its thread waits for as long as the program runs.
  static Reaper* const reaper = new Reaper;
  reaper->Adopt(child);
}

}  // namespace ravelko
