/*
 * Keeps the settings file's content in memory: the constructor reads it once, the Read methods
 * answer from that copy, and a write refreshes it from the disk. Every write method ends in
 * WriteSection, which checks the folder and the file again before it touches them. A refusal
 * leaves the copy empty, so reads give their defaults while writes throw ProfileWriteError.
 * Numbers go through ParseStoredInteger and FormatStoredInteger, and booleans are stored as the
 * integers 1 and 0.
 */
#include "settings/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/places/platform_error.h"
#include "platform/places/private_place.h"
#include "platform/places/profile.h"
#include "text/host_path.h"
#include "text/ini_text.h"

namespace ravelko {
namespace {

std::optional<std::uint32_t> HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return std::nullopt;
}

// '$' and hexadecimal digits: 32-bit two's complement, at most eight significant digits.
std::optional<std::uint32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    std::optional<std::uint32_t> digit = HexDigitValue(c);
    if (!digit) return std::nullopt;
    // Leading zeros do not count, so "0000000012" gives 18, while a ninth significant digit is
    // turned down before the shift could push bits out of the value.
    if (significant > 0 || *digit != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = (value << 4) | *digit;
  }
  return value;
}

// Decimal digits as a magnitude; nullopt beyond 2^31, which only a negative number can reach.
std::optional<std::uint32_t> ParseDecimalMagnitude(std::string_view digits) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so that a long row of digits cannot overflow the 64-bit sum:
    // "2147483648" passes and "2147483649" does not.
    if (value > kLimit) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

SettingsRead ReadSettingsFile(const std::string& hostPath) {
  const uid_t user = ::geteuid();
  SettingsRead read;
  const PrivateFolder folder = OpenPrivateFolder(HostFolderOf(hostPath), user);
  // The folder's refusal is recorded before the early return; a folder that is merely missing thus
  // reads as an empty file with no refusal, and the caller can tell the two apart.
  read.refusal = folder.refusal;
  if (!folder.usable()) return read;
  const PrivateFile file = OpenPrivateFile(folder, HostBaseName(hostPath), user);
  read.refusal = file.refusal;
  // A file that cannot be read, or that is no ordinary file (a folder), reads as missing.
  if (!file.fd.valid() || !S_ISREG(file.st.st_mode)) return read;
  read.content = ReadProfileContent(file.fd.get()).value_or(std::string());
  return read;
}

SettingsStore::SettingsStore(std::string hostPath, std::string dosName, SettingsFolder folder)
    : hostPath_(std::move(hostPath)),
      dosName_(std::move(dosName)),
      makeFolder_(folder == SettingsFolder::kMadeOnFirstWrite),
      refusal_(SettingsRefusal::kNone) {
  SettingsRead read = ReadSettingsFile(hostPath_);
  refusal_ = read.refusal;
  // A place refused when it was chosen stays refused for this store's lifetime, even if the file
  // passes the checks by now.
  if (folder == SettingsFolder::kRefused && refusal_ == SettingsRefusal::kNone)
    refusal_ = SettingsRefusal::kRefusedAtStart;
  if (refusal_ == SettingsRefusal::kNone) content_ = std::move(read.content);
}

std::string SettingsStore::ReadString(std::string_view section, std::string_view key,
                                      std::string_view def) const {
  return ProfileValueFrom(content_, section, key).value_or(std::string(def));
}

std::int32_t SettingsStore::ReadInteger(std::string_view section, std::string_view key,
                                        std::int32_t def) const {
  std::optional<std::string> text = ProfileValueFrom(content_, section, key);
  if (!text) return def;
  return ParseStoredInteger(*text).value_or(def);
}

bool SettingsStore::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // The default travels as 1 or 0 and comes back unchanged when the text is missing or no number:
  // "2" and "-1" read as true, "yes" as def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void SettingsStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  WriteSection(section, {{std::string(key), std::string(value)}});
}

// A throw on the way leaves content_ as it was, so reads go on giving the values from before the
// failed write.
void SettingsStore::WriteSection(std::string_view section, const std::vector<ProfileEntry>& entries) {
  if (refusal_ != SettingsRefusal::kNone) throw ProfileWriteError(dosName_, EACCES, refusal_);
  const uid_t user = ::geteuid();
  const std::string folderPath = HostFolderOf(hostPath_);
  errno = 0;
  const PrivateFolder folder =
      makeFolder_ ? OpenOrMakePrivateFolder(folderPath, user) : OpenPrivateFolder(folderPath, user);
  if (folder.refusal != SettingsRefusal::kNone) throw ProfileWriteError(dosName_, EACCES, folder.refusal);
  if (!folder.usable()) throw ProfileWriteError(dosName_, folder.error);
  // The folder is made at most once: if it is removed after this point, a later write fails
  // instead of making it again.
  makeFolder_ = false;
  const std::string name = HostBaseName(hostPath_);
  // The file as it stands now, looked at without following a link; the write itself opens
  // nothing through one either.
  struct stat st {};
  // Looked up through the open folder descriptor, so the entry examined lies in the folder just
  // checked even if the path is renamed meanwhile. A failed lookup, as before the first write,
  // skips the checks.
  if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) throw ProfileWriteError(dosName_, ELOOP, SettingsRefusal::kFileIsLink);
    if (const SettingsRefusal refusal = RefusePrivatePlace(folder.facts, OwnerAndModeOf(st, user), user);
        refusal != SettingsRefusal::kNone)
      throw ProfileWriteError(dosName_, EACCES, refusal);
  }
  if (const Result<void> written = WriteProfileStringsAt(folder.fd.get(), name, section, entries); !written)
    throw ProfileWriteError(dosName_, written.error());
  // Later reads see the file as written (there is no cache that could differ from it).
  const PrivateFile written = OpenPrivateFile(folder, name, user);
  // If the file cannot be opened or read back, the copy becomes empty and later reads give
  // defaults, although the write itself went through.
  content_ =
      written.fd.valid() ? ReadProfileContent(written.fd.get()).value_or(std::string()) : std::string();
}

void SettingsStore::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, FormatStoredInteger(value));
}

void SettingsStore::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, FormatStoredBool(value));
}

std::optional<std::int32_t> ParseStoredInteger(std::string_view text) {
  std::string converted;
  // The prefix is looked for before spaces and sign are taken off: "0x1F" becomes "$1F" and gives
  // 31, but "-0x1F" and " 0x1F" reach the decimal parser and fail at the x. Negative hexadecimal
  // is written "-$1F". The rewritten text lives in converted, outside this block, because text
  // goes on pointing into it.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    converted = "$" + std::string(text.substr(2));
    text = converted;
  }
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::optional<std::uint32_t> magnitude;
  if (!text.empty() && text.front() == '$') {
    magnitude = ParseHex(text.substr(1));
  } else {
    magnitude = ParseDecimalMagnitude(text);
    // 2^31 is in range only as a negative number.
    if (magnitude && !negative && *magnitude > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  if (!magnitude) return std::nullopt;
  // Two's complement wrap, as the run time's 32-bit arithmetic gave it ('-$FFFFFFFF' is 1).
  std::uint32_t bits = negative ? 0u - *magnitude : *magnitude;
  // Hexadecimal may use all 32 bits, so "$FFFFFFFF" becomes -1. For "-2147483648" the magnitude
  // 2^31 negates to itself in unsigned arithmetic and the cast gives the lowest integer, with no
  // signed overflow on the way.
  return static_cast<std::int32_t>(bits);
}

// Plain signed decimal, which ParseStoredInteger reads back to the same value over the whole
// 32-bit range.
std::string FormatStoredInteger(std::int32_t value) {
  return std::to_string(value);
}

std::string FormatStoredBool(bool value) {
  return value ? "1" : "0";
}

}  // namespace ravelko
