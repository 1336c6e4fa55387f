// The DOS error codes the run time's file services report (their texts: platform/places/platform_error.h).
#pragma once

#include <string>

namespace ravelko {

// A DOS error code. The named ones are those the program reports; any other value may still
// arrive (and is shown by its number).
enum class DosError : int {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,  // also a name that is not valid
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kNotEnoughMemory = 8,
  kInvalidDrive = 15,
  kWriteProtected = 19,
  kNotReady = 21,
  kReadFault = 30,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kDiskFull = 39,
  kReadPastEnd = 100,
};

constexpr int CodeOf(DosError error) {
  return static_cast<int>(error);
}

// The code for an errno of open() or read(): ENOENT and ELOOP 2, ENOTDIR and ENAMETOOLONG 3,
// EMFILE/ENFILE 4, EACCES/EPERM/EISDIR 5, ENOMEM 8, EROFS 19, ENXIO/ENODEV 21 (drive not ready),
// EIO 30 (read fault), EBUSY/ETXTBSY 32 (sharing violation), EAGAIN 33 (lock violation), ENOSPC 39,
// anything else 31 (general failure).
DosError DosErrorFromErrno(int err);

}  // namespace ravelko
