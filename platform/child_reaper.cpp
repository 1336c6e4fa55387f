#include "platform/child_reaper.h"

#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

namespace ravelko {
namespace {

// A waiting thread needs next to no stack.
constexpr std::size_t kWaiterStack = 256 * 1024;

void* WaitForChild(void* argument) {
  const auto child = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(argument));
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return nullptr;
}

}  // namespace

// One small detached thread per child, waiting for that child alone. (Process descriptors in a
// shared epoll set were tried: a descriptor closed here stays open in a child started meanwhile,
// until its exec, so its registration outlives the close and can fire for a later child that
// reuses the number.)
void ReapWhenDone(pid_t child) {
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

}  // namespace ravelko
