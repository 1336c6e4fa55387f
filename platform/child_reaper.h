// The editors we start are not waited for, but as our children each would stay a zombie once it
// ends for as long as the window stays open. The reaper collects each one shortly after it ends
// (those that end close together, within about 20 ms, in one go).
#pragma once

#include <sys/types.h>

namespace ravelko {

// Hands a started child to the reaper. Safe to call from any thread.
void ReapWhenDone(pid_t child);

}  // namespace ravelko
