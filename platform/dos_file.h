// The run time's file services over DOS names: reading a file whole, with DOS error codes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

namespace ravelko {

inline constexpr std::size_t kMaxWholeFileBytes = 64u * 1024u * 1024u;

// Opens the file read-only and reads it whole, up to the size measured at the open; bytes added
// while it is read are not taken. Raises DosIoError (2, 3, 4, 5, 15; 100 for an empty file or one
// that shrank) and OutOfMemoryError when the file is larger than maxBytes, before reading anything.
std::vector<unsigned char> ReadWholeFile(DosNameResolver& resolver, std::string_view dosName,
                                         std::size_t maxBytes = kMaxWholeFileBytes);

// The same on a host path (the diagnostics tool reads lists by host path).
std::vector<unsigned char> ReadWholeHostFile(const std::string& hostPath,
                                             std::size_t maxBytes = kMaxWholeFileBytes);

// The DOS error code for an errno of open() or read().
int DosErrorFromErrno(int err);

}  // namespace ravelko
