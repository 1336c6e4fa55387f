/*
 * Holds the errno to DOS error code table row by row; several errno values share one code, as
 * ENOENT and ELOOP both give 2.
 */
#include "text/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ravelko {
namespace {

TEST(DosErrorFromErrnoTest, Table) {
  const struct {
    int err, code;
  } rows[] = {
      {ENOENT, 2}, {ELOOP, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4},
      {EACCES, 5}, {EPERM, 5}, {EISDIR, 5},  {EIO, 30},         {EBUSY, 32}, {EXDEV, 31},
  };
  for (const auto& row : rows) EXPECT_EQ(CodeOf(DosErrorFromErrno(row.err)), row.code) << row.err;
}

}  // namespace
}  // namespace ravelko
