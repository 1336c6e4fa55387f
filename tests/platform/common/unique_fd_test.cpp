/*
 * Follows raw descriptor numbers through moves of UniqueFd and asks the kernel, through IsOpen,
 * whether each is still open once its owner is moved, replaced or destroyed.
 */
#include "platform/common/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ravelko {
namespace {

// F_GETFD only reads the descriptor's flags, so asking changes nothing.
bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

int OpenNull() {
  return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, MovedDescriptorHasOneOwnerAndIsClosedOnce) {
  const int raw = OpenNull();
  ASSERT_GE(raw, 0);
  {
    UniqueFd first(raw);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(second.get(), raw);
    std::vector<UniqueFd> held;
    held.push_back(std::move(second));
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueFd, MoveAssignmentClosesTheDescriptorItReplaces) {
  const int kept = OpenNull();
  const int replaced = OpenNull();
  ASSERT_GE(kept, 0);
  ASSERT_GE(replaced, 0);
  UniqueFd target(replaced);
  UniqueFd source(kept);
  target = std::move(source);
  EXPECT_FALSE(IsOpen(replaced));
  EXPECT_EQ(target.get(), kept);
  // The reference keeps compilers from warning about a plain self-move, which must leave the
  // descriptor open.
  UniqueFd& self = target;
  target = std::move(self);
  EXPECT_TRUE(IsOpen(kept));
  // After release the target no longer closes it, so the test does.
  EXPECT_EQ(target.release(), kept);
  EXPECT_TRUE(IsOpen(kept));
  ::close(kept);
}

}  // namespace
}  // namespace ravelko
