// The run time's file services over DOS names: reading a file whole, with DOS error codes.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/names/dos_names.h"

namespace ravelko {

inline constexpr std::size_t kMaxWholeFileBytes = 64u * 1024u * 1024u;

// A file's size and change time (nanoseconds), as a read sees them at its start and its end.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t changeTimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// Whether a read of `got` bytes held still: the file neither changed nor changed size while it was
// read, and the read got all of it, at least one byte. (A list caught while its writer has just
// truncated it is empty; one caught half-written reads short or changes meanwhile.)
bool ReadHeldStill(const FileStamp& before, const FileStamp& after, std::size_t got);

// Whether a file whose read held still was changed so shortly before `nowNs` (or after it, by a
// clock ahead of ours) that its writer may only be between two of its writes: then a second look
// must find it the same before it is taken.
bool ChangedLately(const FileStamp& stamp, std::int64_t nowNs);
inline constexpr std::chrono::milliseconds kListSettle{20};

// The pauses before the second and each later look at the list (six looks at most): together a
// few tens of milliseconds, which an empty list that stays empty waits before its error, growing
// so that a writer slowed by a busy machine still gets to its end.
inline constexpr std::array<std::chrono::milliseconds, 5> kListReadPauses{
    std::chrono::milliseconds(5), std::chrono::milliseconds(5), std::chrono::milliseconds(10),
    std::chrono::milliseconds(10), std::chrono::milliseconds(20)};

// Opens the file read-only and reads it whole, up to the size measured at the open; bytes added
// while it is read are not taken, and a file that shrank meanwhile gives the bytes it still had.
// A read that did not hold still (see ReadHeldStill) is made again, and one of a list changed just
// before (ChangedLately) is taken only once a second look finds it the same; up to six looks, the
// kListReadPauses apart, and then the last read that held still is taken, else the last read as
// it is.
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
