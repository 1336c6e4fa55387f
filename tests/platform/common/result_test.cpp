#include "platform/common/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace ravelko {
namespace {

// A failure made without a code (a text only, or errno left at 0 by a call that gave none) must
// still count as one: Result<void> tells success by the code alone.
TEST(Result, AFailureWithoutACodeIsStillAFailure) {
  const Result<void> textOnly = Failure(0, "the build left no locale");
  EXPECT_FALSE(textOnly.ok());
  EXPECT_EQ(textOnly.error(), EIO);
  EXPECT_EQ(textOnly.failure().text, "the build left no locale");

  const Result<std::string> value = std::string("/cache/locale");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.error(), 0);
  EXPECT_EQ(*value, "/cache/locale");

  const Result<int> none = Failure(0);
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.error(), EIO);

  const Result<void> done;
  EXPECT_TRUE(done.ok());
  EXPECT_EQ(done.error(), 0);
}

}  // namespace
}  // namespace ravelko
