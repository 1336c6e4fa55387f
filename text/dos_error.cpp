/*
 * Turns an errno into a DOS error code by a linear search of a constant table in which several
 * errno values can share one code.
 */
#include "text/dos_error.h"

#include <cerrno>

namespace ravelko {

DosError DosErrorFromErrno(int err) {
  static constexpr struct {
    int err;
    DosError code;
  } kCodes[] = {
      {ENOENT, DosError::kFileNotFound},     {ELOOP, DosError::kFileNotFound},
      {ENOTDIR, DosError::kPathNotFound},    {ENAMETOOLONG, DosError::kPathNotFound},
      {EMFILE, DosError::kTooManyOpenFiles}, {ENFILE, DosError::kTooManyOpenFiles},
      {EACCES, DosError::kAccessDenied},     {EPERM, DosError::kAccessDenied},
      {EISDIR, DosError::kAccessDenied},     {ENOMEM, DosError::kNotEnoughMemory},
      {EROFS, DosError::kWriteProtected},    {ENXIO, DosError::kNotReady},
      {ENODEV, DosError::kNotReady},         {EIO, DosError::kReadFault},
      {EBUSY, DosError::kSharingViolation},  {ETXTBSY, DosError::kSharingViolation},
      {EAGAIN, DosError::kLockViolation},    {ENOSPC, DosError::kDiskFull},
  };
  // Zero has no row, so an err of 0 comes out as kGeneralFailure and not as kNone; call this only
  // after a failure.
  for (const auto& row : kCodes)
    if (row.err == err) return row.code;
  return DosError::kGeneralFailure;
}

}  // namespace ravelko
