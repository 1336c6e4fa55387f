#include "platform/detached_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/child_reaper.h"

extern char** environ;

namespace ravelko {
namespace {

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

// posix_spawn reads the strings and changes none of them; its parameters are not const only by
// their old C declaration.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

DetachedSpawner::DetachedSpawner() {
  int error = ::posix_spawnattr_init(&attr_);
  const int actionsError = ::posix_spawn_file_actions_init(&actions_);
  if (error == 0) error = actionsError;
  devNull_ = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (error == 0 && !devNull_.valid()) error = errno;
  sigset_t none;
  sigemptyset(&none);
  // Every signal a program can catch back at its default, as a program started fresh has them.
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (error == 0) error = ::posix_spawnattr_setflags(&attr_, flags);
  if (error == 0) error = ::posix_spawnattr_setsigmask(&attr_, &none);
  if (error == 0) error = ::posix_spawnattr_setsigdefault(&attr_, &defaults);
  // Our /dev/null as the input, one open for every start: dup2 leaves the copy without
  // close-on-exec, and the original goes with the rest below.
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions_, devNull_.get(), STDIN_FILENO);
  // No descriptor of ours (list files, the single-instance lock) goes along to the program.
  if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  setupError_ = error;
}

DetachedSpawner::~DetachedSpawner() {
  ::posix_spawn_file_actions_destroy(&actions_);
  ::posix_spawnattr_destroy(&attr_);
}

pid_t DetachedSpawner::Spawn(const StartCommand& command) const {
  if (setupError_ != 0) return -setupError_;
  if (command.argv.empty()) return -ENOENT;
  const std::vector<char*> argv = Pointers(command.argv);
  std::vector<std::string> environment;
  std::vector<char*> environmentPointers;
  char** envp = environ;
  if (!command.environment.empty()) {
    environment = EnvironmentWith(command.environment);
    environmentPointers = Pointers(environment);
    envp = environmentPointers.data();
  }
  pid_t pid = -1;
  // glibc's posix_spawn shares our memory until the exec, and reports an exec failure here.
  const int error = ::posix_spawn(&pid, argv[0], &actions_, &attr_, argv.data(), envp);
  if (error != 0) return -error;
  ReapWhenDone(pid);
  return pid;
}

pid_t SpawnDetached(const StartCommand& command) {
  const DetachedSpawner spawner;
  return spawner.Spawn(command);
}

}  // namespace ravelko
