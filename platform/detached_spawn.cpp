// The starts are a double start done the way glibc's posix_spawn does a single one: a starter
// process is cloned with CLONE_VM | CLONE_VFORK, sharing our memory and holding our thread until it
// ends; it clones each program's process the same way, one after the other (each holds it until its
// exec, or its failure), and ends after the last. The programs are then the children of no one of
// ours: the system reparents them and reaps them when they end, so we keep no descriptor, thread or
// list entry for them. One starter serves a whole batch (a call-up's files), so a batch costs one
// process start more than its programs. Only the starter is our child, for the moment between its
// end and our waitpid on its own pid, which takes no child of Qt's or of any other code.
//
// Both kinds of clone run on stacks of their own in our address space, with our thread-local
// storage, while other threads of ours go on: they make raw system calls only, touch no lock and no
// heap, and run with every signal blocked until the program's handlers are back at their defaults,
// so no handler of ours can run in them.
#include "platform/detached_spawn.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string_view>

extern char** environ;

namespace ravelko {
namespace {

// Room for each clone's few calls (and a lazy symbol binding, should one happen there).
constexpr std::size_t kCloneStack = 64 * 1024;

// The kernel's signal set: 64 signals on most machines, 128 on MIPS.
constexpr std::size_t kKernelSigsetBytes = (_NSIG - 1) / 8;

// One program of a batch: what it runs, and its pid or the errno of its failure.
struct ProgramStart {
  const char* program;
  char* const* argv;
  char* const* envp;
  pid_t pid;
  int error;
};

// What the parent hands the clones and what they hand back; it lives in the parent's frame, which
// stays put while they run.
struct StartShared {
  ProgramStart* starts;
  std::size_t count;
  ProgramStart* current;  // the one being started: each program's clone holds the starter until its exec
  int devNull;
  char* programStackTop;
  // A kernel sigaction of all zeros is SIG_DFL with no flags and no mask on every architecture; an
  // all-zero set is the empty mask, an all-ones one every signal.
  unsigned char defaultAction[64];
  unsigned char emptySet[16];
};

#define RAVELKO_CLONE_SAFE __attribute__((noinline, no_sanitize("address", "undefined")))

// The program's process: detach it, give it /dev/null and our signals' defaults, and exec.
RAVELKO_CLONE_SAFE int RunProgram(void* argument) {
  auto* shared = static_cast<StartShared*>(argument);
  ProgramStart* start = shared->current;
  for (long signal = 1; signal < _NSIG; ++signal)
    ::syscall(SYS_rt_sigaction, signal, shared->defaultAction, nullptr, kKernelSigsetBytes);
  long failed = ::syscall(SYS_setsid) < 0;
  for (int target = 0; target <= 2 && failed == 0; ++target)
    failed = ::syscall(SYS_dup3, shared->devNull, target, 0) < 0;
  if (failed == 0) {
#if defined(SYS_close_range)
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
#endif
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, shared->emptySet, nullptr, kKernelSigsetBytes);
    ::syscall(SYS_execve, start->program, start->argv, start->envp);
  }
  start->error = errno;
  ::syscall(SYS_exit, 127);
  return 127;
}

// The starter: starts the programs one after the other and ends, leaving them to the system.
RAVELKO_CLONE_SAFE int RunStarter(void* argument) {
  auto* shared = static_cast<StartShared*>(argument);
  for (std::size_t i = 0; i < shared->count; ++i) {
    ProgramStart* start = &shared->starts[i];
    shared->current = start;
    const pid_t pid = ::clone(RunProgram, shared->programStackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, shared);
    if (pid < 0)
      start->error = errno;
    else if (start->error == 0)
      start->pid = pid;
  }
  ::syscall(SYS_exit, 0);
  return 0;
}

// Our environment with `overrides` put in place of (or beside) the variables of the same names.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || name == key;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [key, value] : overrides) entries.push_back(key + "=" + value);
  return entries;
}

// execve reads the strings and changes none of them; its parameters are not const only by their
// old C declaration.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

DetachedSpawner::DetachedSpawner() {
  // Above the standard descriptors, so that it is never one of the three it is put in place of.
  devNull_ = UniqueFd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devNull_.valid() && devNull_.get() <= STDERR_FILENO)
    devNull_ = UniqueFd(::fcntl(devNull_.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!devNull_.valid()) setupError_ = errno != 0 ? errno : EBADF;
  stacks_ = ::mmap(nullptr, 2 * kCloneStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                   -1, 0);
  if (stacks_ == MAP_FAILED) {
    stacks_ = nullptr;
    if (setupError_ == 0) setupError_ = ENOMEM;
  }
  // Binds syscall() here, so that no clone has to bind it.
  ::syscall(SYS_getppid);
}

DetachedSpawner::~DetachedSpawner() {
  if (stacks_ != nullptr) ::munmap(stacks_, 2 * kCloneStack);
}

pid_t DetachedSpawner::Spawn(const StartCommand& command) const {
  return SpawnAll({&command, 1}).front();
}

std::vector<pid_t> DetachedSpawner::SpawnAll(std::span<const StartCommand> commands) const {
  std::vector<pid_t> pids(commands.size(), -ENOENT);
  if (commands.empty()) return pids;
  if (setupError_ != 0) {
    std::fill(pids.begin(), pids.end(), -setupError_);
    return pids;
  }
  // Everything the clones read is made here, before them: they touch no heap.
  std::vector<std::vector<char*>> argvs(commands.size());
  std::vector<std::vector<std::string>> environments(commands.size());
  std::vector<std::vector<char*>> environmentPointers(commands.size());
  std::vector<ProgramStart> starts;
  starts.reserve(commands.size());
  std::vector<std::size_t> startOf(commands.size(), commands.size());  // the index into starts
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (commands[i].argv.empty()) continue;
    argvs[i] = Pointers(commands[i].argv);
    char** envp = environ;
    if (!commands[i].environment.empty()) {
      environments[i] = EnvironmentWith(commands[i].environment);
      environmentPointers[i] = Pointers(environments[i]);
      envp = environmentPointers[i].data();
    }
    startOf[i] = starts.size();
    starts.push_back({argvs[i][0], argvs[i].data(), envp, -1, 0});
  }
  if (starts.empty()) return pids;
  // Stacks grow down: each kind of clone is handed the top of its half.
  char* const starterStackTop = static_cast<char*>(stacks_) + kCloneStack;
  char* const programStackTop = static_cast<char*>(stacks_) + 2 * kCloneStack;

  StartShared shared{};
  shared.starts = starts.data();
  shared.count = starts.size();
  shared.devNull = devNull_.get();
  shared.programStackTop = programStackTop;

  const std::lock_guard<std::mutex> lock(mutex_);

  // Every signal blocked, glibc's own two included, until the programs' handlers are defaults.
  unsigned char allSignals[sizeof shared.emptySet];
  unsigned char previous[sizeof shared.emptySet] = {};
  for (unsigned char& byte : allSignals) byte = 0xFF;
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, allSignals, previous, kKernelSigsetBytes);
  const pid_t starter = ::clone(RunStarter, starterStackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, &shared);
  const int cloneError = errno;
  // The starter is done with our memory by now (the vfork holds us until then); this takes it and
  // no other child.
  if (starter > 0) {
    while (::waitpid(starter, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, previous, nullptr, kKernelSigsetBytes);

  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (startOf[i] == commands.size()) continue;
    const ProgramStart& start = starts[startOf[i]];
    if (starter < 0)
      pids[i] = -cloneError;
    else if (start.error != 0)
      pids[i] = -start.error;
    else
      pids[i] = start.pid;
  }
  return pids;
}

}  // namespace ravelko
