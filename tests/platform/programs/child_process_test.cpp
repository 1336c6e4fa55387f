#include "platform/programs/child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace ravelko {
namespace {

using std::chrono::steady_clock;
using namespace std::chrono_literals;

// Whether pid is a child of ours still to be reaped (a zombie or running).
bool StillOurs(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

TEST(ChildProcess, ProgramsEndWithTheirStatusAndMissingOnesAreNoChild) {
  struct Case {
    std::vector<std::string> argv;
    int error;       // of Start
    int exitStatus;  // when started
  };
  const Case cases[] = {
      {{"/bin/true"}, 0, 0},
      {{"/bin/sh", "-c", "exit 7"}, 0, 7},
      // The streams are /dev/null: a read of input ends at once, and what is written goes nowhere.
      {{"/bin/sh", "-c", "read line; test -z \"$line\" && test \"$(readlink /proc/$$/fd/1)\" = /dev/null"},
       0,
       0},
      {{"/nonexistent/program"}, ENOENT, 0},
      {{}, ENOENT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? "(none)" : c.argv.back());
    Result<ChildProcess> child = ChildProcess::Start(c.argv);
    ASSERT_EQ(child.error(), c.error);
    if (!child) continue;
    const Result<int> status = child->WaitUntil(steady_clock::now() + 30s);
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), c.exitStatus);
  }
}

TEST(ChildProcess, AFunctionEndsWithItsReturnValueAndWritesNothingOfOurs) {
  Result<ChildProcess> child = ChildProcess::Run([] {
    char target[64] = {};
    const ssize_t got = ::readlink("/proc/self/fd/2", target, sizeof target - 1);
    return got > 0 && std::string(target) == "/dev/null" ? 42 : 1;
  });
  ASSERT_TRUE(child.ok()) << child.error();
  const Result<int> status = child->WaitUntil(steady_clock::now() + 30s);
  ASSERT_TRUE(status.ok()) << status.error();
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 42);
}

TEST(ChildProcess, OneStillRunningAtTheDeadlineIsKilledAndReaped) {
  Result<ChildProcess> child = ChildProcess::Start({"/bin/sleep", "60"});
  ASSERT_TRUE(child.ok()) << child.error();
  const pid_t pid = child->pid();
  const auto before = steady_clock::now();
  const Result<int> status = child->WaitUntil(before + 200ms);
  EXPECT_EQ(status.error(), ETIMEDOUT);
  EXPECT_LT(steady_clock::now() - before, 20s);  // not the sleep's minute
  EXPECT_FALSE(StillOurs(pid));
  // Asked again, there is nothing left to wait for.
  EXPECT_EQ(child->WaitUntil(steady_clock::now() + 1s).error(), ECHILD);
}

TEST(ChildProcess, OneNotWaitedForIsKilledAndReapedWithItsOwner) {
  pid_t pid = -1;
  {
    Result<ChildProcess> child = ChildProcess::Run([] {
      ::pause();
      return 0;
    });
    ASSERT_TRUE(child.ok()) << child.error();
    pid = child->pid();
    ChildProcess moved(std::move(*child));  // the moved-from one owns nothing
    EXPECT_EQ(moved.pid(), pid);
    ASSERT_TRUE(StillOurs(pid));
  }
  EXPECT_FALSE(StillOurs(pid));
}

}  // namespace
}  // namespace ravelko
