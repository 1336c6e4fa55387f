#include "platform/names/drive_map.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/common/cp932_convert.h"
#include "platform/names/folder_listing.h"
#include "platform/places/user_home.h"
#include "text/cp932_bytes.h"
#include "text/env_value.h"
#include "text/host_path.h"

namespace ravelko {
namespace {

// The canonical path of an existing folder, following links; nullopt otherwise.
std::optional<std::string> CanonicalFolder(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  struct stat st {};
  if (::stat(result.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return result;
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The host name of the entry of `folder` that `dosName` names with letter case ignored, as the
// resolver looks names up: the exact name first, then the folder's entries. Used for the few
// lookups of the drive map itself.
std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view dosName) {
  const auto exact = cp932::ToUtf8Strict(dosName);
  if (!exact) return std::nullopt;
  if (EntryExists(JoinHost(folder, *exact))) return *exact;
  FolderListing listing = FolderListing::Read(folder);
  const FolderListing::Entry* found =
      listing.FindNoCase(*exact, [](const FolderListing::Entry&) { return true; });
  if (found == nullptr) return std::nullopt;
  return found->hostName;
}

}  // namespace

DriveMap::DriveMap(std::string dosdevicesDir) : dosdevicesDir_(std::move(dosdevicesDir)) {}

DriveMap DriveMap::FromEnvironment() {
  std::string prefix;
  if (const char* named = std::getenv("WINEPREFIX"); IsSet(named)) {
    prefix = named;
  } else {
    prefix = JoinHost(UserHome(), ".wine");
  }
  // Wine takes only an absolute prefix: a relative one (WINEPREFIX=wp) is made absolute here, once,
  // so that the drive map and every Wine we start name the same folder. Without a working folder
  // it stays relative, and Windows programs do not start (see EditorStarter).
  if (!IsHostPath(prefix)) {
    if (char* working = ::getcwd(nullptr, 0); working != nullptr) {
      prefix = AbsoluteHostPath(prefix, working);
      std::free(working);
    }
  }
  return DriveMap(JoinHost(prefix, "dosdevices"));
}

bool RefusesPrefixOwner(std::optional<uid_t> owner, uid_t user) {
  return owner.has_value() && *owner != user;
}

bool DriveMap::prefixRefused() const {
  struct stat st {};
  const std::string prefix = prefixDir();
  return RefusesPrefixOwner(::stat(prefix.c_str(), &st) == 0 ? std::optional<uid_t>(st.st_uid) : std::nullopt,
                            ::getuid());
}

std::string DriveMap::prefixDir() const {
  std::filesystem::path dosdevices(dosdevicesDir_);
  if (!dosdevices.has_filename()) dosdevices = dosdevices.parent_path();
  return dosdevices.parent_path().string();
}

std::optional<std::string> DriveMap::DriveRoot(char letter) const {
  // Wine refuses another user's prefix whole, and so does the map, at each look at a drive.
  if (!cp932::IsAsciiLetter(letter) || prefixRefused()) return std::nullopt;
  for (char form : {cp932::AsciiLower(letter), cp932::AsciiUpper(letter)}) {
    const std::string link = JoinHost(dosdevicesDir_, std::string{form, ':'});
    // A link that is there but leads nowhere is a drive that cannot be used.
    if (EntryExists(link)) return CanonicalFolder(link);
  }
  if (cp932::AsciiLower(letter) == 'z') return std::string("/");
  return std::nullopt;
}

std::optional<std::string> DriveMap::UncRoot(std::string_view server, std::string_view share) const {
  if (server.empty() || share.empty() || prefixRefused()) return std::nullopt;
  const std::string uncDir = JoinHost(dosdevicesDir_, "unc");
  const auto serverName = FindEntryNoCase(uncDir, server);
  if (!serverName) return std::nullopt;
  const std::string serverDir = JoinHost(uncDir, *serverName);
  const auto shareName = FindEntryNoCase(serverDir, share);
  if (!shareName) return std::nullopt;
  return CanonicalFolder(JoinHost(serverDir, *shareName));
}

std::optional<std::string> DriveMap::HostToDos(std::string_view hostPath) const {
  std::error_code ec;
  std::filesystem::path path(hostPath);
  if (path.is_relative()) path = std::filesystem::current_path(ec) / path;
  auto canonical = std::filesystem::weakly_canonical(path, ec);
  if (ec) canonical = path.lexically_normal();
  std::string full = canonical.string();
  if (full.size() > 1 && full.back() == '/') full.pop_back();

  char bestLetter = 0;
  std::string bestRoot;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const auto root = DriveRoot(letter);
    if (!root) continue;
    const bool holds = *root == "/" || full == *root ||
                       (full.size() > root->size() && full.compare(0, root->size(), *root) == 0 &&
                        full[root->size()] == '/');
    if (holds && (bestLetter == 0 || root->size() > bestRoot.size())) {
      bestLetter = letter;
      bestRoot = *root;
    }
  }
  if (bestLetter == 0) return std::nullopt;

  std::string dos{cp932::AsciiUpper(bestLetter), ':', '\\'};
  const std::string rest = full.substr(std::min(full.size(), bestRoot == "/" ? 1 : bestRoot.size() + 1));
  bool first = true;
  for (const auto& part : std::filesystem::path(rest)) {
    // A name code page 932 cannot spell goes by its short name, as under Wine; a host name holding
    // a backslash of its own has no DOS name.
    FolderListing::Entry entry;
    if (part.empty() || !FolderListing::MakeEntry(part.string(), EntryKind::Unchecked, entry))
      return std::nullopt;
    if (!first) dos.push_back('\\');
    dos += entry.dosName;
    first = false;
  }
  return dos;
}

}  // namespace ravelko
