// Starting a program detached from us: in a session of its own, /dev/null as its input, no
// descriptor of ours but the standard output and error, an empty signal mask and every signal at
// its default; not waited for, and reaped when it ends so that it never lingers as a zombie.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"
#include "text/start_command.h"

namespace ravelko {

// The spawn attributes, the file actions and /dev/null are set up once and serve every start
// (a call-up makes one start per file).
class DetachedSpawner {
 public:
  DetachedSpawner();
  ~DetachedSpawner();
  DetachedSpawner(const DetachedSpawner&) = delete;
  DetachedSpawner& operator=(const DetachedSpawner&) = delete;

  // The program's pid, or -errno when it could not be started (an exec failure included).
  pid_t Spawn(const StartCommand& command) const;

 private:
  posix_spawnattr_t attr_{};
  posix_spawn_file_actions_t actions_{};
  UniqueFd devNull_;
  int setupError_ = 0;
};

// One start with a setup of its own.
pid_t SpawnDetached(const StartCommand& command);

}  // namespace ravelko
