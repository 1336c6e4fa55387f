// Starting a program detached from us: in a session of its own, /dev/null as its input, output and
// error, no other descriptor of ours, an empty signal mask and every signal at its default; never
// our child. A short-lived starter process starts it (or a whole batch of them, one after the other)
// and ends at once, so the programs are handed to the system's reaper (init, or the session's
// subreaper) and we hold nothing for them while they run: no zombie, no descriptor, no thread,
// however many programs stay open. A batch costs one process start beyond its programs' own.
#pragma once

#include <sys/types.h>

#include <span>
#include <vector>

#include "platform/common/result.h"
#include "platform/programs/child_process.h"
#include "platform/start/start_command.h"

namespace ravelko {

// The spawn settings are made once and serve every start (a call-up makes one start per file).
// Spawn may be called from several threads at once.
class DetachedSpawner {
 public:
  DetachedSpawner();
  DetachedSpawner(const DetachedSpawner&) = delete;
  DetachedSpawner& operator=(const DetachedSpawner&) = delete;

  // The program's pid, or the errno of why it could not be started (an exec failure included).
  Result<pid_t> Spawn(const StartCommand& command) const;
  // The same for each command, started in their order by one starter.
  std::vector<Result<pid_t>> SpawnAll(std::span<const StartCommand> commands) const;

 private:
  SpawnSettings settings_;
};

}  // namespace ravelko
