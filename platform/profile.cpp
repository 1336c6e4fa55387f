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

#include "platform/unique_fd.h"
#include "text/cp932_bytes.h"
#include "text/host_path.h"

namespace ravelko {
namespace {

constexpr std::string_view kNewLine = "\r\n";

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of the file: [begin, textEnd) is its text, [textEnd, end) its terminator (may be empty
// on the last line).
struct Line {
  std::size_t begin = 0;
  std::size_t textEnd = 0;
  std::size_t end = 0;
};

Line LineAt(std::string_view content, std::size_t begin) {
  Line line{begin, begin, begin};
  while (line.textEnd < content.size() && content[line.textEnd] != '\r' && content[line.textEnd] != '\n')
    ++line.textEnd;
  line.end = line.textEnd;
  if (line.end < content.size() && content[line.end] == '\r') ++line.end;
  if (line.end < content.size() && content[line.end] == '\n') ++line.end;
  return line;
}

enum class LineKind { kOther, kBlank, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;    // section or key name, trimmed
  std::size_t valueAt = 0;  // key lines: offset of the byte after '=' within the line's text
};

ParsedLine ParseLine(std::string_view text) {
  ParsedLine parsed;
  std::string_view rest = Trim(text);
  if (rest.empty()) {
    parsed.kind = LineKind::kBlank;
  } else if (rest.front() == '[') {
    rest.remove_prefix(1);
    parsed.kind = LineKind::kSection;
    parsed.name = Trim(rest.substr(0, cp932::FindChar(rest, "]")));
  } else if (rest.front() != ';') {
    // '=' lies below the second-byte range of code page 932, so a plain search is exact.
    std::size_t eq = text.find('=');
    if (eq != std::string_view::npos) {
      parsed.kind = LineKind::kKey;
      parsed.name = Trim(text.substr(0, eq));
      parsed.valueAt = eq + 1;
    }
  }
  return parsed;
}

// The value as it stands in the file, trimmed and with one pair of matching quotes around it
// removed, as the old service read it.
std::string_view Unquoted(std::string_view raw) {
  std::string_view value = Trim(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

// The value as the service hands it out: a zero-terminated string, trimmed, unquoted, cut.
std::string FinishValue(std::string_view raw) {
  return std::string(Unquoted(raw.substr(0, raw.find('\0'))).substr(0, kProfileValueMax));
}

// For content that is empty or ends with a line terminator.
bool LastLineIsBlank(std::string_view content) {
  if (content.empty()) return true;
  content.remove_suffix(content.size() >= 2 && content.substr(content.size() - 2) == kNewLine ? 2 : 1);
  std::size_t start = content.find_last_of("\r\n");
  return Trim(content.substr(start == std::string_view::npos ? 0 : start + 1)).empty();
}

bool HasLineBreakOrZero(std::string_view name) {
  return name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

bool IsValidName(std::string_view name) {
  return !name.empty() && Trim(name).size() == name.size() && !HasLineBreakOrZero(name) &&
         !cp932::EndsInLoneLeadByte(name);
}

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

// Where a key stands: the first section of that name is the only one that counts, and within it
// the first line of that key.
struct KeyPlace {
  std::optional<Line> keyLine;        // the key's line, if the section has it
  ParsedLine parsedKey;               // that line parsed
  std::optional<Line> lastInSection;  // the section's last non-blank line, its header included
};

KeyPlace FindKey(std::string_view content, std::string_view section, std::string_view key) {
  KeyPlace place;
  bool inSection = false;
  for (std::size_t pos = 0; pos < content.size();) {
    const Line line = LineAt(content, pos);
    pos = line.end;
    const ParsedLine parsed = ParseLine(content.substr(line.begin, line.textEnd - line.begin));
    if (parsed.kind == LineKind::kSection) {
      if (inSection) break;  // only the first of duplicate sections counts
      inSection = cp932::EqualIgnoringCase(parsed.name, section);
    } else if (inSection && parsed.kind == LineKind::kKey && cp932::EqualIgnoringCase(parsed.name, key)) {
      place.keyLine = line;
      place.parsedKey = parsed;
      return place;
    }
    if (inSection && parsed.kind != LineKind::kBlank) place.lastInSection = line;
  }
  return place;
}

}  // namespace

std::optional<std::string> ReadProfileStringFrom(std::string_view content, std::string_view section,
                                                 std::string_view key) {
  const KeyPlace place = FindKey(content, section, key);
  if (!place.keyLine) return std::nullopt;
  const Line& line = *place.keyLine;
  return FinishValue(content.substr(line.begin + place.parsedKey.valueAt,
                                    line.textEnd - line.begin - place.parsedKey.valueAt));
}

bool IsValidProfileSectionName(std::string_view name) {
  return IsValidName(name) && cp932::FindChar(name, "]") == std::string_view::npos;
}

bool IsValidProfileKeyName(std::string_view name) {
  return IsValidName(name) && name.find('=') == std::string_view::npos && name.front() != '[' &&
         name.front() != ';';
}

std::string SetProfileString(std::string_view content, std::string_view section, std::string_view key,
                             std::string_view value) {
  if (!IsValidProfileSectionName(section) || !IsValidProfileKeyName(key)) return std::string(content);
  const std::string written = ProfileValueAsWritten(value);
  value = written;

  const KeyPlace place = FindKey(content, section, key);
  if (place.keyLine) {
    const Line& line = *place.keyLine;
    const std::size_t valueBegin = line.begin + place.parsedKey.valueAt;
    // The key's spelling and the terminator stay as the user left them, and so do the blanks
    // after '=' unless the new value brings blanks of its own (writing again changes nothing).
    const std::string_view oldValue = content.substr(valueBegin, line.textEnd - valueBegin);
    std::size_t keptBlanks = 0;
    if (value.empty() || !IsBlank(value.front()))
      while (keptBlanks < oldValue.size() && IsBlank(oldValue[keptBlanks])) ++keptBlanks;
    std::string result(content.substr(0, valueBegin + keptBlanks));
    result.append(value);
    result.append(content.substr(line.textEnd));
    return result;
  }
  const std::optional<Line>& lastInSection = place.lastInSection;

  std::string newKey = std::string(key) + "=" + std::string(value) + std::string(kNewLine);
  if (lastInSection) {
    std::string result(content.substr(0, lastInSection->end));
    if (lastInSection->end == lastInSection->textEnd) result.append(kNewLine);  // last line, unended
    result.append(newKey);
    result.append(content.substr(lastInSection->end));
    return result;
  }

  std::string result(content);
  if (!result.empty() && result.back() != '\r' && result.back() != '\n') result.append(kNewLine);
  if (!LastLineIsBlank(result)) result.append(kNewLine);  // a blank line before the new section
  result.append("[").append(section).append("]").append(kNewLine).append(newKey);
  return result;
}

std::optional<std::string> ReadProfileString(const std::string& hostPath, std::string_view section,
                                             std::string_view key) {
  UniqueFd fd(OpenForReading(hostPath));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string content;
  if (!ReadAll(fd.get(), content)) return std::nullopt;
  return ReadProfileStringFrom(content, section, key);
}

std::string ProfileValueAsWritten(std::string_view value) {
  value = value.substr(0, value.find_first_of(std::string_view("\0\r\n", 3)));
  if (Unquoted(value).size() == value.size()) return std::string(value);
  return "\"" + std::string(value) + "\"";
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

std::string SetProfileStrings(std::string_view content, std::string_view section,
                              const std::vector<ProfileEntry>& entries) {
  std::string result(content);
  for (const ProfileEntry& entry : entries)
    result = SetProfileString(result, section, entry.key, entry.value);
  return result;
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
  if (!ReplaceFile(*target, SetProfileStrings(content, section, entries), keep, kind))
    return errno != 0 ? errno : EIO;
  return 0;
}

}  // namespace detail

}  // namespace ravelko
