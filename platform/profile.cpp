#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/cp932_convert.h"
#include "platform/unique_fd.h"
#include "text/host_path.h"
#include "text/ini_text.h"

namespace ravelko {
namespace {

// --- File access -----------------------------------------------------------------------------

bool ReadAll(int fd, std::string& out) {
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Opens an existing file for reading; O_NONBLOCK keeps a named pipe from hanging the open.
int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// A settings file reached through a symbolic link is written where the link points, so that the
// link stays a link.
std::optional<std::string> WriteTarget(const std::string& hostPath) {
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return hostPath;
  char* resolved = ::realpath(hostPath.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

std::string TempNameFor(const std::string& base) {
  static std::atomic<unsigned> counter{0};
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) +
         "-" + std::to_string(ticks & 0xFFFFFF);
}

// What a replaced file keeps of the old one.
struct KeptAttributes {
  mode_t mode;
  uid_t uid;
  gid_t gid;
};

// Gives the new file the old file's owner and group as far as we may: only root can give a file
// away, but a member of the old group can still keep the group.
bool KeepOwner(int fd, const KeptAttributes& old) {
  if (::fchown(fd, old.uid, old.gid) == 0) return true;
  if (errno != EPERM) return false;
  if (::fchown(fd, static_cast<uid_t>(-1), old.gid) == 0 || errno == EPERM) return true;
  return false;
}

// The old file's owner and bits, then the whole content, made durable.
bool FillNewFile(int fd, std::string_view content, const std::optional<KeptAttributes>& keep) {
  // The mode after the owner: a change of owner can clear the set-id bits.
  return (!keep || (KeepOwner(fd, *keep) && ::fchmod(fd, keep->mode) == 0)) && WriteAll(fd, content) &&
         ::fsync(fd) == 0;
}

// A new file gets the usual 0666 less the umask; an old file's owner and bits are copied later.
mode_t CreationMode(const std::optional<KeptAttributes>& keep) {
  return keep ? 0600 : 0666;
}

// Removes a temporary file after a failure, leaving errno as the failure set it.
void RemoveKeepingErrno(int folder, const std::string& name) {
  const int error = errno;
  ::unlinkat(folder, name.c_str(), 0);
  errno = error;
}

// Gives an unnamed file a temporary name in its folder. AT_EMPTY_PATH needs a privilege most users
// lack; the link through /proc does the same for anyone.
bool LinkUnnamed(int fd, int folder, const std::string& name) {
  if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Writes the content into an unnamed file in the folder (O_TMPFILE) and only then gives it a name
// and renames it over the target: a write killed before the rename leaves nothing behind. False
// with *unsupported set when the file system (or the kernel) has no unnamed files or no way to
// name one; false alone when the write itself failed.
bool ReplaceThroughUnnamedFile(int folder, const std::string& base, std::string_view content,
                               const std::optional<KeptAttributes>& keep, bool* unsupported) {
  UniqueFd fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, CreationMode(keep)));
  if (fd.get() < 0) {
    *unsupported = true;
    return false;
  }
  if (!FillNewFile(fd.get(), content, keep)) return false;
  std::string temp;
  bool linked = false;
  for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
    temp = TempNameFor(base);
    linked = LinkUnnamed(fd.get(), folder, temp);
    if (!linked && errno != EEXIST) break;
  }
  if (!linked) {
    *unsupported = true;
    return false;
  }
  // From here to the rename a kill leaves the named file; a later write removes it once its writer
  // has ended.
  bool ok = fd.Close();
  ok = ok && ::renameat(folder, temp.c_str(), folder, base.c_str()) == 0;
  if (!ok) RemoveKeepingErrno(folder, temp);
  return ok;
}

// The same through a named file beside the target, for file systems without unnamed files.
bool ReplaceThroughNamedFile(int folder, const std::string& base, std::string_view content,
                             const std::optional<KeptAttributes>& keep) {
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = TempNameFor(base);
    raw = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, CreationMode(keep));
    if (raw < 0 && errno != EEXIST) return false;
  }
  if (raw < 0) return false;
  UniqueFd fd(raw);
  bool ok = FillNewFile(fd.get(), content, keep);
  ok = fd.Close() && ok;
  ok = ok && ::renameat(folder, temp.c_str(), folder, base.c_str()) == 0;
  if (!ok) RemoveKeepingErrno(folder, temp);
  return ok;
}

constexpr std::time_t kStaleAfterSeconds = 60;

// True when the process that named a temporary file (its first number) has ended, so that no
// rename of that file can follow: a write killed between naming its file and renaming it. A
// process that runs, or one we may not signal, still counts as writing.
bool WriterHasEnded(std::string_view name, std::string_view base) {
  // "." + base + ".tmp-" and then the writer's pid.
  const std::string_view digits = name.substr(1 + base.size() + std::string_view(".tmp-").size());
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    if (pid > std::numeric_limits<pid_t>::max() / 10) return false;
    pid = pid * 10 + (c - '0');
  }
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of this settings file that a killed write left behind. Only files of
// our own name pattern go: those whose writer has ended, and those that have not changed for a
// minute (a writer in another process namespace); a write under way is never older.
void RemoveStaleTempFiles(int folder, const std::string& base) {
  UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.get() < 0) return;
  DIR* dir = ::fdopendir(listing.get());
  if (dir == nullptr) return;
  listing.release();  // the DIR owns the descriptor now
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsProfileTempFileName(entry->d_name, base)) continue;
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime > kStaleAfterSeconds || WriterHasEnded(entry->d_name, base))
      ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(dir);
}

// Writes the whole content to a new file beside the target and renames it over the target, so
// that a crash or a full disk leaves either the old file or the new one, never a cut one.
bool ReplaceFile(const std::string& target, std::string_view content, std::optional<KeptAttributes> keep,
                 detail::TempFileKind kind) {
  // O_PATH: a folder the user may write into but not list still takes the file.
  UniqueFd folder(::open(HostFolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return false;
  const std::string base = HostBaseName(target);
  bool unsupported = kind == detail::TempFileKind::kNamed;
  bool replaced = !unsupported && ReplaceThroughUnnamedFile(folder.get(), base, content, keep, &unsupported);
  if (unsupported) replaced = ReplaceThroughNamedFile(folder.get(), base, content, keep);
  if (!replaced) return false;
  // Make the rename itself durable; the file is already whole either way.
  UniqueFd synced(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (synced.get() >= 0) ::fsync(synced.get());
  RemoveStaleTempFiles(folder.get(), base);
  return true;
}

// The values as the file holds its text: UTF-8 in a file that begins with the UTF-8 mark.
std::vector<ProfileEntry> InFileEncoding(std::string_view content, std::vector<ProfileEntry> entries) {
  if (IsUtf8Profile(content))
    for (ProfileEntry& entry : entries) entry.value = cp932::ToUtf8(entry.value);
  return entries;
}

}  // namespace

std::optional<std::string> ReadProfileString(const std::string& hostPath, std::string_view section,
                                             std::string_view key) {
  UniqueFd fd(OpenForReading(hostPath));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string content;
  if (!ReadAll(fd.get(), content)) return std::nullopt;
  auto value = ReadProfileStringFrom(content, section, key);
  // A file marked as UTF-8 holds its values in UTF-8: handed out in code page 932, as Wine does.
  if (value && IsUtf8Profile(content)) value = cp932::FromUtf8(*value).substr(0, kProfileValueMax);
  return value;
}

bool IsProfileTempFileName(std::string_view name, std::string_view settingsName) {
  const std::string prefix = "." + std::string(settingsName) + ".tmp-";
  if (name.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = name.substr(prefix.size());
  for (int number = 0; number < 3; ++number) {
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return false;
    rest.remove_prefix(digits);
    if (number < 2) {
      if (rest.empty() || rest.front() != '-') return false;
      rest.remove_prefix(1);
    }
  }
  return rest.empty();
}

bool WriteProfileString(const std::string& hostPath, std::string_view section, std::string_view key,
                        std::string_view value) {
  return WriteProfileStrings(hostPath, section, {{std::string(key), std::string(value)}}) == 0;
}

int WriteProfileStrings(const std::string& hostPath, std::string_view section,
                        const std::vector<ProfileEntry>& entries) {
  return detail::WriteProfileStrings(hostPath, section, entries,
                                     detail::TempFileKind::kUnnamedWhereSupported);
}

namespace detail {

bool WriteProfileString(const std::string& hostPath, std::string_view section, std::string_view key,
                        std::string_view value, TempFileKind kind) {
  return WriteProfileStrings(hostPath, section, {{std::string(key), std::string(value)}}, kind) == 0;
}

int WriteProfileStrings(const std::string& hostPath, std::string_view section,
                        const std::vector<ProfileEntry>& entries, TempFileKind kind) {
  if (!IsValidProfileSectionName(section)) return EINVAL;
  for (const ProfileEntry& entry : entries)
    if (!IsValidProfileKeyName(entry.key)) return EINVAL;
  std::optional<std::string> target = WriteTarget(hostPath);
  if (!target) return errno;

  std::string content;
  std::optional<KeptAttributes> keep;
  UniqueFd fd(OpenForReading(*target));
  if (fd.get() >= 0) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // A file without write permission is read-only, also for a user who could replace it.
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (::access(target->c_str(), W_OK) != 0 || !ReadAll(fd.get(), content)) return errno;
    keep = KeptAttributes{static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
  } else if (errno != ENOENT) {
    return errno;
  }
  if (!ReplaceFile(*target, SetProfileStrings(content, section, InFileEncoding(content, entries)), keep,
                   kind))
    return errno != 0 ? errno : EIO;
  return 0;
}

}  // namespace detail

}  // namespace ravelko
