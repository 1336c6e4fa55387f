#include "platform/programs/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36's header declares pidfd_open without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace ravelko {

SpawnSettings::SpawnSettings(Kind kind) : kind_(kind) {
  // One /dev/null for every start, above the standard descriptors so that it is never one of the
  // three it is put in place of.
  devNull_ = UniqueFd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devNull_.valid() && devNull_.get() <= STDERR_FILENO)
    devNull_ = UniqueFd(::fcntl(devNull_.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!devNull_.valid()) error_ = errno != 0 ? errno : EBADF;
  ::posix_spawn_file_actions_init(&actions_);
  ::posix_spawnattr_init(&attributes_);
  for (int fd = 0; fd <= 2 && error_ == 0; ++fd)
    error_ = ::posix_spawn_file_actions_adddup2(&actions_, devNull_.get(), fd);
  if (kind == Kind::kDetached && error_ == 0) {
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    error_ = ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    if (error_ == 0) error_ = ::posix_spawnattr_setsigdefault(&attributes_, &all);
    if (error_ == 0) error_ = ::posix_spawnattr_setsigmask(&attributes_, &none);
    if (error_ == 0)
      error_ = ::posix_spawnattr_setflags(
          &attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
}

SpawnSettings::~SpawnSettings() {
  ::posix_spawnattr_destroy(&attributes_);
  ::posix_spawn_file_actions_destroy(&actions_);
}

namespace {

// In the child of a vfork: it shares our memory and holds our thread until its exec, and has its
// own descriptors and signal dispositions. Every signal is blocked on the way in, so none of our
// handlers runs here; they are put back to their defaults before the mask opens at the exec (a
// program keeps only what is ignored, and a detached one not even that).
[[noreturn, maybe_unused]] void ExecInChild(bool detached, int devNull, char* const* argv, char* const* envp,
                                            const sigset_t* mask, volatile int* execError) {
  bool ready = !detached || ::setsid() >= 0;
  for (int fd = 0; fd <= 2 && ready; ++fd) ready = ::dup2(devNull, fd) == fd;
  if (ready) {
    if (detached) ::close_range(STDERR_FILENO + 1, ~0U, 0);
    for (int signal = 1; signal < NSIG; ++signal) {
      struct sigaction action {};
      if (::sigaction(signal, nullptr, &action) != 0) continue;  // glibc's own two
      if (!detached && (action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL)) continue;
      if (action.sa_handler == SIG_DFL) continue;
      action = {};
      action.sa_handler = SIG_DFL;
      ::sigaction(signal, &action, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, mask, nullptr);
    ::execve(argv[0], argv, envp);
  }
  *execError = errno != 0 ? errno : EIO;
  ::_exit(127);
}

}  // namespace

Result<pid_t> SpawnSettings::Spawn(char* const* argv, char* const* envp) const {
  if (error_ != 0) return Failure(error_);
#if defined(__SANITIZE_ADDRESS__)
  pid_t spawned = -1;
  if (const int failed = ::posix_spawn(&spawned, argv[0], &actions_, &attributes_, argv, envp); failed != 0)
    return Failure(failed);
  return spawned;
#else
  const bool detached = kind_ == Kind::kDetached;
  sigset_t all;
  sigset_t previous;
  sigset_t none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  volatile int execError = 0;
  const pid_t pid = ::vfork();
  if (pid == 0) ExecInChild(detached, devNull_.get(), argv, envp, detached ? &none : &previous, &execError);
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) return Failure(forkError);
  if (execError != 0) {
    // It never ran a program: its end is ours to take.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return Failure(execError);
  }
  return pid;
#endif
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd pidfd) noexcept : pid_(pid), pidfd_(std::move(pidfd)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::move(other.pidfd_)) {}

ChildProcess::~ChildProcess() {
  KillAndReap();
}

void ChildProcess::KillAndReap() noexcept {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  pidfd_ = UniqueFd();
}

// The pidfd is what the wait polls; a child without one cannot be waited for with a deadline and
// is not kept.
Result<ChildProcess> ChildProcess::Adopt(pid_t pid) {
  UniqueFd pidfd(::pidfd_open(pid, 0));
  ChildProcess child(pid, std::move(pidfd));
  if (!child.pidfd_.valid()) {
    const int error = errno;
    child.KillAndReap();
    return Failure{error};
  }
  return child;
}

Result<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv) {
  if (argv.empty()) return Failure{ENOENT};
  // execve reads the strings and changes none of them; its parameters are not const only by
  // their old C declaration.
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  const SpawnSettings settings(SpawnSettings::Kind::kChild);
  const Result<pid_t> pid = settings.Spawn(pointers.data(), environ);
  if (!pid) return pid.failure();
  return Adopt(*pid);
}

Result<ChildProcess> ChildProcess::Run(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return Failure{errno};
  if (pid == 0) {
    // The libraries' own complaints are not the user's business: the status says it all.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::_exit(body());
  }
  return Adopt(pid);
}

Result<int> ChildProcess::WaitUntil(ChildDeadline deadline) {
  if (pid_ <= 0) return Failure{ECHILD};
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watch{pidfd_.get(), POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      KillAndReap();
      return Failure{ETIMEDOUT};
    }
    break;
  }
  int status = 0;
  pid_t done;
  while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  const int error = errno;
  pid_ = -1;
  pidfd_ = UniqueFd();
  if (done < 0) return Failure{error};
  return status;
}

Result<void> StartFromStarter(void (*starter)(void*), void* context) {
  sigset_t all;
  sigset_t previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::vfork();
  if (pid == 0) {
    starter(context);
    ::_exit(0);
  }
  const int error = errno;
  // The vfork held us until the starter ended: this reaps it, and no other child.
  if (pid > 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) return Failure{error};
  return {};
}

}  // namespace ravelko
