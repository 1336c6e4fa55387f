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
// Raises DosIoError (kFileNotFound, kPathNotFound, kTooManyOpenFiles, kAccessDenied -- also for a
// folder, FIFO or device --, kInvalidDrive; kReadPastEnd for an empty file, or one that shrank to
// nothing) and OutOfMemoryError when the file is larger than maxBytes,
// before reading anything.
std::vector<unsigned char> ReadWholeFile(DosNameResolver& resolver, std::string_view dosName,
                                         std::size_t maxBytes = kMaxWholeFileBytes);

// The same on a host path (the diagnostics tool reads lists by host path).
std::vector<unsigned char> ReadWholeHostFile(const std::string& hostPath,
                                             std::size_t maxBytes = kMaxWholeFileBytes);

}  // namespace ravelko
