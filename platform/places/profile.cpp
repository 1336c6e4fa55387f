#include "platform/places/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/common/cp932_convert.h"
#include "platform/common/unique_fd.h"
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
Result<std::string> WriteTarget(const std::string& hostPath) {
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return hostPath;
  char* resolved = ::realpath(hostPath.c_str(), nullptr);
  if (resolved == nullptr) return Failure(errno);
  std::string target(resolved);
  std::free(resolved);
  return target;
}

// The one temporary file of a settings file, beside it: ".ravelko.ini.tmp". One copy writes at a
// time, so one name is enough, and a write killed before its rename leaves only this name, which
// the next write takes over.
std::string TempNameFor(const std::string& base) {
  return "." + base + ".tmp";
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

// Writes the whole content to the temporary file beside the target, makes it durable and renames
// it over the target, so that a crash or a full disk leaves either the old file or the new one,
// never a cut one. Nothing is followed: the temporary file is made new (O_EXCL, O_NOFOLLOW) in the
// folder's descriptor.
bool ReplaceFile(int folder, const std::string& base, std::string_view content,
                 const std::optional<KeptAttributes>& keep) {
  const std::string temp = TempNameFor(base);
  if (::unlinkat(folder, temp.c_str(), 0) != 0 && errno != ENOENT) return false;
  UniqueFd fd(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       CreationMode(keep)));
  if (!fd.valid()) return false;
  bool ok = FillNewFile(fd.get(), content, keep);
  ok = fd.Close() && ok;
  ok = ok && ::renameat(folder, temp.c_str(), folder, base.c_str()) == 0;
  if (!ok) {
    RemoveKeepingErrno(folder, temp);
    return false;
  }
  // Make the rename itself durable; the file is already whole either way.
  UniqueFd synced(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (synced.valid()) ::fsync(synced.get());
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
  const std::optional<std::string> content = ReadProfileContent(fd.get());
  if (!content) return std::nullopt;
  return ProfileValueFrom(*content, section, key);
}

std::optional<std::string> ReadProfileContent(int fd) {
  std::string content;
  if (!ReadAll(fd, content)) return std::nullopt;
  return content;
}

std::optional<std::string> ProfileValueFrom(std::string_view content, std::string_view section,
                                            std::string_view key) {
  auto value = ReadProfileStringFrom(content, section, key);
  // A file marked as UTF-8 holds its values in UTF-8: handed out in code page 932, as Wine does.
  if (value && IsUtf8Profile(content)) value = cp932::FromUtf8(*value).substr(0, kProfileValueMax);
  return value;
}

bool IsProfileTempFileName(std::string_view name, std::string_view settingsName) {
  return name == TempNameFor(std::string(settingsName));
}

bool WriteProfileString(const std::string& hostPath, std::string_view section, std::string_view key,
                        std::string_view value) {
  return WriteProfileStrings(hostPath, section, {{std::string(key), std::string(value)}}).ok();
}

Result<void> WriteProfileStrings(const std::string& hostPath, std::string_view section,
                                 const std::vector<ProfileEntry>& entries) {
  const Result<std::string> target = WriteTarget(hostPath);
  if (!target) return target.failure();
  // O_PATH: a folder the user may write into but not list still takes the file.
  UniqueFd folder(::open(HostFolderOf(*target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return Failure(errno);
  return WriteProfileStringsAt(folder.get(), HostBaseName(*target), section, entries);
}

Result<void> WriteProfileStringsAt(int folder, const std::string& name, std::string_view section,
                                   const std::vector<ProfileEntry>& entries) {
  if (!IsValidProfileSectionName(section)) return Failure(EINVAL);
  for (const ProfileEntry& entry : entries)
    if (!IsValidProfileKeyName(entry.key)) return Failure(EINVAL);

  std::string content;
  std::optional<KeptAttributes> keep;
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.valid()) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Failure(errno);
    if (!S_ISREG(st.st_mode)) return Failure(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // A file without write permission is read-only, also for a user who could replace it.
    if ((st.st_mode & 0222) == 0) return Failure(EACCES);
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0 || !ReadAll(fd.get(), content))
      return Failure(errno);
    keep = KeptAttributes{static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
  } else if (errno != ENOENT) {
    return Failure(errno);
  }
  if (!ReplaceFile(folder, name, SetProfileStrings(content, section, InFileEncoding(content, entries)), keep))
    return Failure(errno);  // EIO when the system gave none
  return {};
}

}  // namespace ravelko
