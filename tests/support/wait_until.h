// Waiting in tests. For something to happen: poll it until it has, with a limit that only guards
// against a hang (never a timing check, so it is generous: the machine may be loaded). For
// something not to happen, where no event says that it never will: give it the time it would take.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace ravelko::testing {

// Polls `ready` every `every` until it is true; false when `limit` passed first.
template <typename Ready>
bool WaitUntil(Ready&& ready, std::chrono::milliseconds limit = std::chrono::seconds(20),
               std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

// Only time tells that `what` does not happen (a window brought forward, a second call-up, a
// program started that should not be): watches `happened` for `span`, the time `what` takes when
// it does with room for a loaded machine, and fails at once when it turns true. The caller's own
// checks follow.
template <typename Happened>
void GiveTimeToHappen(std::string_view what, std::chrono::milliseconds span, Happened&& happened,
                      std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  if (WaitUntil(happened, span, every)) ADD_FAILURE() << what << " within " << span.count() << " ms";
}

}  // namespace ravelko::testing
