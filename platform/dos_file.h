// The run time's file services over DOS names: reading a file whole, with DOS error codes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

namespace ravelko {

inline constexpr std::size_t kMaxWholeFileBytes = 64u * 1024u * 1024u;

// Opens the file read-only and reads it whole, up to the size measured at the open; bytes added
// while it is read are not taken, and a file that shrank meanwhile gives the bytes it still had.
// Raises DosIoError (2, 3, 4, 5 -- also for a folder, FIFO or device --, 15; 100 for an empty
// file, or one that shrank to nothing) and OutOfMemoryError when the file is larger than maxBytes,
// before reading anything.
std::vector<unsigned char> ReadWholeFile(DosNameResolver& resolver, std::string_view dosName,
                                         std::size_t maxBytes = kMaxWholeFileBytes);

// The same on a host path (the diagnostics tool reads lists by host path).
std::vector<unsigned char> ReadWholeHostFile(const std::string& hostPath,
                                             std::size_t maxBytes = kMaxWholeFileBytes);

// The DOS error code for an errno of open() or read(): ENOENT and ELOOP 2, ENOTDIR and
// ENAMETOOLONG 3, EMFILE/ENFILE 4, EACCES/EPERM/EISDIR 5, ENOMEM 8, EROFS 19, ENXIO/ENODEV 21
// (drive not ready), EIO 30 (read fault), EBUSY/ETXTBSY 32 (sharing violation), EAGAIN 33 (lock
// violation), ENOSPC 39, anything else 31 (general failure).
int DosErrorFromErrno(int err);

}  // namespace ravelko
