// Reading a file whole, as the run time's read-only open, length and byte reads did, with the DOS
// error codes the run time raised.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <thread>

#include "platform/platform_error.h"
#include "platform/unique_fd.h"
#include "text/host_path.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

// Large enough that the reads cost little, small enough for the stack and the cache.
constexpr std::size_t kReadBlock = 128u * 1024u;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The storage is about to be written whole: asking the system to map all its pages in one call
// spares a large list one page fault for every 4 KiB (16,384 of them for 64 MiB), each a trap
// into the system; asking for large pages first lets it take 2 MiB at a time where it has them
// (a 64 MiB list then comes in and goes again in under half the time its small pages took), and
// spares the scan and the look-ups that follow it most of their address-translation misses. Only
// hints: where the system cannot, the pages come in as they are written.
void Prefault(unsigned char* storage, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(storage) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(storage) + size) & ~(page - 1);
  if (end <= begin) return;
  void* const pages = reinterpret_cast<void*>(begin);
#if defined(MADV_HUGEPAGE)
  ::madvise(pages, end - begin, MADV_HUGEPAGE);
#endif
  ::madvise(pages, end - begin, MADV_POPULATE_WRITE);
#else
  (void)storage;
  (void)size;
#endif
}

// A missing file is kFileNotFound, but kPathNotFound when the folder that should hold it is missing
// too.
DosError OpenErrorCode(int err, const std::string& hostPath) {
  if (err == ENOENT)
    return IsFolder(HostFolderOf(hostPath)) ? DosError::kFileNotFound : DosError::kPathNotFound;
  return DosErrorFromErrno(err);
}

}  // namespace

namespace {

FileStamp StampOf(const struct stat& st) {
  return FileStamp{static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

// One read of the file, up to the size measured at the open: bytes added meanwhile are not taken,
// and a file that shrank gives the bytes it still had, as the byte loop stopped at the end.
// `settled` tells whether it held still while it was read.
std::vector<unsigned char> ReadOnce(const std::string& path, std::size_t maxBytes, bool* settled) {
  // O_NONBLOCK so that a FIFO does not hang the open; it does nothing for ordinary files.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) throw DosIoError(OpenErrorCode(errno, path));

  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw DosIoError(DosErrorFromErrno(errno));
  // Folders, devices, FIFOs and sockets are no files to read whole.
  if (!S_ISREG(st.st_mode)) throw DosIoError(DosError::kAccessDenied);
  const FileStamp before = StampOf(st);

  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > maxBytes) throw OutOfMemoryError();

  // The list is read in blocks through a buffer that stays in the cache and appended to storage
  // reserved for its size: reserving does not fill the storage with zeros first, as resizing
  // would, so the program writes that storage once, with the list.
  std::vector<unsigned char> data;
  try {
    data.reserve(size);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
  Prefault(data.data(), size);
  unsigned char block[kReadBlock];
  while (data.size() < size) {
    const ssize_t n = ::read(fd.get(), block, std::min(kReadBlock, size - data.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw DosIoError(DosErrorFromErrno(errno));
    }
    if (n == 0) break;
    data.insert(data.end(), block, block + n);
  }
  *settled = ::fstat(fd.get(), &st) == 0 && ReadHeldStill(before, StampOf(st), data.size());
  return data;
}

}  // namespace

bool ReadHeldStill(const FileStamp& before, const FileStamp& after, std::size_t got) {
  return before == after && got > 0 && got == static_cast<std::uint64_t>(before.size);
}

std::vector<unsigned char> ReadWholeHostFile(const std::string& hostPath, std::size_t maxBytes) {
  const std::string path(UpToZero(hostPath));
  // Bolvane rewrites its list by truncating it and writing it anew: a read caught in between finds
  // it empty or short, or sees it change under it. Such a read is made again a few times, a few
  // milliseconds apart, before its bytes (or an empty list's error) are taken as they are.
  std::vector<unsigned char> data;
  for (int attempt = 1;; ++attempt) {
    bool settled = false;
    data = ReadOnce(path, maxBytes, &settled);
    if (settled || attempt == kListReadAttempts) break;
    std::this_thread::sleep_for(kListReadPause);
  }
  // The first byte is read before the first end test: an empty file is a read beyond the end.
  if (data.empty()) throw DosIoError(DosError::kReadPastEnd);
  return data;
}

std::vector<unsigned char> ReadWholeFile(DosNameResolver& resolver, std::string_view dosName,
                                         std::size_t maxBytes) {
  const auto resolved = resolver.Resolve(dosName);
  if (resolved.error != DosError::kNone) throw DosIoError(resolved.error);
  return ReadWholeHostFile(resolved.hostPath, maxBytes);
}

}  // namespace ravelko
