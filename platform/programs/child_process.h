// The one way this program starts a process: a program by a vfork and an exec, or a function of ours in a
// forked child, with /dev/null as its input, output and error; waited for with a deadline on a pidfd,
// and killed when the deadline comes first. The detached editor starts use the same spawn
// (SpawnSettings) from a short-lived starter (StartFromStarter).
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/result.h"
#include "platform/common/unique_fd.h"

namespace ravelko {

using ChildDeadline = std::chrono::steady_clock::time_point;

// How a program is spawned: its input, output and error /dev/null, and for a detached program also
// a session of its own, no descriptor of ours beyond the three, an empty signal mask and every
// signal at its default. Made once, before any start; a failure to make them is error().
class SpawnSettings {
 public:
  enum class Kind { kChild, kDetached };
  explicit SpawnSettings(Kind kind);
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  int error() const noexcept { return error_; }
  // Spawns argv[0] (a path, not searched for) with envp, by a vfork and an exec: the pid, or the
  // errno of the failure (the exec's included). Allocates nothing, so a starter may call it.
  Result<pid_t> Spawn(char* const* argv, char* const* envp) const;

  SpawnSettings(SpawnSettings&&) = delete;
  ~SpawnSettings();

 private:
  Kind kind_;
  UniqueFd devNull_;
  int error_ = 0;
  // The same settings for posix_spawn, which AddressSanitizer builds spawn with (its vfork keeps one
  // return address per thread, which a vfork inside the starter's own vfork would overwrite).
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// A child of ours, waited for once. One that is not waited for is killed and reaped at its end.
class ChildProcess {
 public:
  // Starts argv (argv[0] a path) with our environment.
  static Result<ChildProcess> Start(const std::vector<std::string>& argv);
  // Runs body in a forked child, which ends with body's return value as its exit status.
  static Result<ChildProcess> Run(const std::function<int()>& body);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const noexcept { return pid_; }
  // Its wait status (as waitpid gives it) once it ended, waited for until `deadline` at most; at
  // the deadline it is killed and reaped, and the result is ETIMEDOUT.
  Result<int> WaitUntil(ChildDeadline deadline);

 private:
  ChildProcess(pid_t pid, UniqueFd pidfd) noexcept;
  static Result<ChildProcess> Adopt(pid_t pid);
  void KillAndReap() noexcept;

  pid_t pid_ = -1;
  UniqueFd pidfd_;
};

// Runs `starter` in a child that shares our memory and holds the calling thread until it ends (a
// vfork), then reaps it. The starter calls SpawnSettings::Spawn only and writes its results into
// memory the caller prepared; the programs it starts are not our children, so the system reaps
// them. Signals are blocked in the calling thread meanwhile, so no handler of ours runs in it.
Result<void> StartFromStarter(void (*starter)(void*), void* context);

}  // namespace ravelko
