// The editors we start are not waited for, but as our children each would stay a zombie once it
// ends for as long as the window stays open. The reaper collects them: one thread of its own
// waits on a process descriptor per child and reaps each one when it ends.
#pragma once

#include <sys/types.h>

namespace ravelko {

// Hands a started child to the reaper. Safe to call from any thread.
void ReapWhenDone(pid_t child);

}  // namespace ravelko
