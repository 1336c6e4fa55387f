// Reading a file whole, as the run time's read-only open, length and byte reads did, with the DOS
// error codes the run time raised.
#include "platform/names/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <thread>

#include "platform/common/unique_fd.h"
#include "platform/places/platform_error.h"
#include "platform/places/private_folder.h"
#include "text/host_path.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

// The second look compares the file with what was read a piece at a time, so that a large list
// is not held twice.
constexpr std::size_t kCompareBlock = 64u * 1024u;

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
// `before` and `after` are the file's stamps at the read's start and end.
std::vector<unsigned char> ReadOnce(const std::string& path, std::size_t maxBytes, FileStamp* before,
                                    FileStamp* after) {
  // O_NONBLOCK so that a FIFO does not hang the open; it does nothing for ordinary files.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) throw DosIoError(OpenErrorCode(errno, path));

  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw DosIoError(DosErrorFromErrno(errno));
  // Folders, devices, FIFOs and sockets are no files to read whole.
  if (!S_ISREG(st.st_mode)) throw DosIoError(DosError::kAccessDenied);
  *before = StampOf(st);

  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > maxBytes) throw OutOfMemoryError();

  std::vector<unsigned char> data;
  try {
    data.resize(size);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd.get(), data.data() + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw DosIoError(DosErrorFromErrno(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.resize(got);
  *after = ::fstat(fd.get(), &st) == 0 ? StampOf(st) : FileStamp{-1, -1};
  return data;
}

// True when the file still holds exactly `data`, with the stamp it had: a second look, compared
// block by block as it is read, so that a large list is not held twice.
bool StillHolds(const std::string& path, const std::vector<unsigned char>& data, const FileStamp& stamp) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || StampOf(st) != stamp) return false;
  std::vector<unsigned char> block(std::min(kCompareBlock, data.size()));
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = ::read(fd.get(), block.data(), std::min(block.size(), data.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || std::memcmp(block.data(), data.data() + got, static_cast<std::size_t>(n)) != 0)
      return false;
    got += static_cast<std::size_t>(n);
  }
  return ::fstat(fd.get(), &st) == 0 && StampOf(st) == stamp;
}

std::int64_t RealTimeNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

bool ReadHeldStill(const FileStamp& before, const FileStamp& after, std::size_t got) {
  return before == after && got > 0 && got == static_cast<std::uint64_t>(before.size);
}

bool ChangedLately(const FileStamp& stamp, std::int64_t nowNs) {
  const std::int64_t settle = std::chrono::duration_cast<std::chrono::nanoseconds>(kListSettle).count();
  return nowNs - stamp.changeTimeNs < settle;  // a change time ahead of our clock counts as late
}

std::vector<unsigned char> ReadWholeHostFile(const std::string& hostPath, std::size_t maxBytes) {
  const std::string path(UpToZero(hostPath));
  // Bolvane rewrites its list by truncating it and writing it anew, perhaps in several writes: a
  // read caught in between finds it empty or short, sees it change under it, or finds it halfway,
  // holding still between two writes. A read that did not hold still is made again; one that held
  // still but found the list changed just before is taken once a second look a moment later finds
  // it the same. At most six looks, kListReadPauses apart; after them the last read that held
  // still is taken, else the last read as it is.
  std::vector<unsigned char> last, settled;
  FileStamp toConfirm;
  bool confirming = false;  // `settled` waits for a second look at `toConfirm`
  for (std::size_t look = 0; look <= kListReadPauses.size(); ++look) {
    if (look > 0) std::this_thread::sleep_for(kListReadPauses[look - 1]);
    if (confirming && StillHolds(path, settled, toConfirm)) return settled;
    confirming = false;
    FileStamp before, after;
    last = ReadOnce(path, maxBytes, &before, &after);
    if (!ReadHeldStill(before, after, last.size())) continue;
    if (!ChangedLately(after, RealTimeNs())) return last;
    settled = std::move(last);
    last.clear();
    toConfirm = after;
    confirming = true;
  }
  if (!settled.empty()) return settled;
  // The first byte is read before the first end test: an empty file is a read beyond the end.
  if (last.empty()) throw DosIoError(DosError::kReadPastEnd);
  return last;
}

std::vector<unsigned char> ReadWholeFile(DosNameResolver& resolver, std::string_view dosName,
                                         std::size_t maxBytes) {
  const auto resolved = resolver.Resolve(dosName);
  if (resolved.error != DosError::kNone) throw DosIoError(resolved.error);
  return ReadWholeHostFile(resolved.hostPath, maxBytes);
}

}  // namespace ravelko
