// DOS names over the host file system, laid out as a Wine prefix.
//
// A DOS name is taken apart lexically first, as DOS does: '\' (and '/') separate components, a
// 0x5C that is the second byte of a double-byte character belongs to its name, '.' and empty
// components drop out and '..' goes up, never above the root. Then the components are found one folder at a
// time: the exact name first, then the folder's entries with letter case ignored as Wine ignores it,
// then their short names (as Wine makes them for long names). Both are done in the
// host's terms: the component is converted to its UTF-8 host name and compared with the host names, so every
// code page 932 spelling of a character finds the one host name, whether the folder was listed or not. A
// folder is listed at most once per resolver (a listing that failed is not kept), and the host folder of
// every DOS folder already walked is kept under its spelling, so that each spelling resolves as it
// would alone and resolving many names in one folder costs a hash look-up each.
// So does a way that cannot lead anywhere in this run (a drive or share the map lacks, a folder that a
// listing already read does not hold): the names of a list below a missing folder fail at once.
#include "platform/names/dos_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "platform/common/cp932_convert.h"
#include "platform/names/folder_listing.h"
#include "text/cp932_bytes.h"
#include "text/dos_component.h"
#include "text/dos_error.h"
#include "text/dos_pattern.h"
#include "text/host_path.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

constexpr std::string_view kSeparators = "\\/";

bool IsSeparator(char c) {
  return kSeparators.find(c) != std::string_view::npos;
}

// The components between separators that are characters of their own (empty ones included).
std::vector<std::string> SplitComponents(std::string_view text) {
  const std::vector<std::string_view> parts = cp932::SplitAtChars(text, kSeparators);
  return {parts.begin(), parts.end()};
}

bool IsDotComponent(const std::string& part) {
  return part.empty() || part == "." || part == "..";
}

// '.' and empty components drop out, '..' drops the one before (never above the root).
std::vector<std::string> Normalize(std::vector<std::string> parts) {
  std::vector<std::string> out;
  for (auto& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(part));
  }
  return out;
}

using Kind = EntryKind;

Kind KindFromMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::File;
  if (S_ISDIR(mode)) return Kind::Folder;
  return Kind::Other;
}

// A stat that failed: gone (dangling or looping links included), or there but not to be looked at
// (then the open that follows reports the real error).
Kind KindFromStatError(int err) {
  return err == ENOENT || err == ENOTDIR || err == ELOOP ? Kind::Missing : Kind::Unknown;
}

Kind StatKind(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return KindFromMode(st.st_mode);
  return KindFromStatError(errno);
}

// What a lookup accepts: any entry (the last component of Resolve), a folder (a component on the
// way), or an ordinary file that is not hidden (the existence test).
enum class Want { Any, Folder, VisibleFile };

bool IsHidden(std::string_view hostName) {
  return !hostName.empty() && hostName[0] == '.';
}

bool Accepts(Want want, Kind kind, std::string_view hostName) {
  switch (want) {
    case Want::Any:
      return kind != Kind::Missing;
    case Want::Folder:
      return kind == Kind::Folder || kind == Kind::Unknown;
    case Want::VisibleFile:
      return kind == Kind::File && !IsHidden(hostName);
  }
  return false;
}

// The DOS code of a folder listing that failed: a folder gone meanwhile is a missing folder, a
// folder that is there but cannot be read is what the errno says (5 for EACCES, 4 for EMFILE).
DosError ListingErrorCode(int err) {
  return err == ENOENT || err == ENOTDIR ? DosError::kPathNotFound : DosErrorFromErrno(err);
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;  // never trail bytes (< 0x40)
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DosNameResolver

struct DosNameResolver::Impl {
  struct Folder {
    std::string hostPath;
    bool listed = false;
    FolderListing listing;
  };
  // Where a name's components start: the root's host folder and the DOS key of the root.
  struct Start {
    DosError error = DosError::kNone;
    std::string rootKey;
    std::string rootHost;
    std::vector<std::string> parts;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  std::array<std::optional<std::optional<std::string>>, 26> driveRoots;
  std::unordered_map<std::string, std::optional<std::string>> uncRoots;
  std::unordered_map<std::string, std::unique_ptr<Folder>> foldersByHost;
  // The folder of each DOS folder already walked, by its normalised name as it was spelt: another
  // spelling is walked on its own, exact names first, as it would be alone.
  std::unordered_map<std::string, Folder*> foldersByDosKey;
  // What each absolute parent text already gave, byte for byte as it was given, so that the next
  // name in the same folder skips the walk: its folder, or the error of a way that cannot lead
  // there in this run (a drive or share the map lacks, a folder missing from a listing already
  // read). A way that failed on a listing that could not be read is not kept: it is tried again.
  struct KnownParent {
    Folder* folder = nullptr;
    DosError error = DosError::kNone;
  };
  std::unordered_map<std::string, KnownParent, TextHash, std::equal_to<>> parentsByText;
  std::string cwdHost;
  std::string cwdDos;

  const std::optional<std::string>& DriveRoot(const DriveMap& map, char letter) {
    auto& slot = driveRoots[static_cast<std::size_t>(cp932::AsciiUpper(letter) - 'A')];
    if (!slot) slot = map.DriveRoot(letter);
    return *slot;
  }

  const std::optional<std::string>& UncRoot(const DriveMap& map, const std::string& key,
                                            std::string_view server, std::string_view share) {
    auto it = uncRoots.find(key);
    if (it == uncRoots.end()) it = uncRoots.emplace(key, map.UncRoot(server, share)).first;
    return it->second;
  }

  Folder& FolderAt(const std::string& hostPath) {
    auto& slot = foldersByHost[hostPath];
    if (!slot) {
      slot = std::make_unique<Folder>();
      slot->hostPath = hostPath;
    }
    return *slot;
  }

  // The folder's listing, read on first use; nullptr with the DOS code in `error` when it cannot
  // be read. A failed read is not kept: the next look-up tries again.
  static FolderListing* Listing(Folder& folder, DosError& error) {
    if (!folder.listed) {
      FolderListing listing = FolderListing::Read(folder.hostPath);
      if (listing.error() != 0) {
        error = ListingErrorCode(listing.error());
        return nullptr;
      }
      folder.listing = std::move(listing);
      folder.listed = true;
    }
    return &folder.listing;
  }

  static Kind KindOf(const Folder& folder, FolderListing::Entry& entry) {
    if (entry.kind == Kind::Unchecked) entry.kind = StatKind(JoinHost(folder.hostPath, entry.hostName));
    return entry.kind;
  }

  // What a look-up in a folder gave: the host path, or none with `error` 0 (no such entry) or the
  // DOS code of a listing that could not be read.
  struct Found {
    std::optional<std::string> path;
    DosError error = DosError::kNone;
  };

  // The host path of the entry of `folder` named `part`, matched as its host (UTF-8) name: the
  // exact name first, then the entries whose name differs only in letter case (the smallest host
  // name, for a stable choice), then the entries whose short name it is. Before a folder is listed the exact
  // name is tried with one stat; once it is listed, the listing answers alone, with the same answer.
  static Found Find(Folder& folder, std::string_view part, Want want) {
    const auto hostName = cp932::ToUtf8Strict(part);
    if (!hostName) return {};  // no host name can have these bytes
    if (!folder.listed) {
      std::string path = JoinHost(folder.hostPath, *hostName);
      struct stat st {};
      const Kind kind = ::stat(path.c_str(), &st) == 0 ? KindFromMode(st.st_mode) : KindFromStatError(errno);
      if (Accepts(want, kind, *hostName)) return {std::move(path), DosError::kNone};
    }
    DosError error = DosError::kNone;
    FolderListing* listing = Listing(folder, error);
    if (listing == nullptr) return {std::nullopt, error};
    const FolderListing::Entry* best = listing->FindNoCase(*hostName, [&](FolderListing::Entry& entry) {
      return Accepts(want, KindOf(folder, entry), entry.hostName);
    });
    // No long name matches: the short name Wine gives a long one (PROG~FBU for "Program Files").
    if (best == nullptr) {
      listing->ForEachShortName(part, [&](FolderListing::Entry& entry) {
        if (!Accepts(want, KindOf(folder, entry), entry.hostName)) return;
        if (best == nullptr || entry.hostName < best->hostName) best = &entry;
      });
    }
    if (best == nullptr) return {};
    return {JoinHost(folder.hostPath, best->hostName), DosError::kNone};
  }

  // The folder that holds the name's last component, which goes to `last` (empty when the name
  // ends in a folder); nullptr with a DOS error code when the way there fails.
  static Folder* ParentFolder(DosNameResolver& resolver, std::string_view name, std::string& last,
                              DosError& error);

  static Start CurrentDirectoryStart(DosNameResolver& resolver) {
    const std::string cwd = resolver.CurrentDirectoryDos();
    if (cwd.size() < 3 || cwd[1] != ':') return {DosError::kPathNotFound, {}, {}, {}};
    auto start = Locate(resolver, cwd);
    start.parts = Normalize(std::move(start.parts));
    return start;
  }

  // Where a name starts and its components, before '.' and '..' are applied: the forms
  // "X:\A", "X:A" (from the current directory when it is on X, else from X's root), "\\S\SH\A",
  // "\A" (the current directory's drive) and "A" (the current directory).
  static Start Locate(DosNameResolver& resolver, std::string_view name) {
    Impl& impl = *resolver.impl_;
    if (name.size() >= 2 && cp932::IsAsciiLetter(name[0]) && name[1] == ':') {
      const auto& root = impl.DriveRoot(resolver.driveMap(), name[0]);
      if (!root) return {DosError::kInvalidDrive, {}, {}, {}};
      Start start{DosError::kNone, std::string{cp932::AsciiUpper(name[0]), ':'}, *root, {}};
      const std::string_view rest = name.substr(2);
      if (rest.empty() || !IsSeparator(rest[0])) {
        const std::string cwd = resolver.CurrentDirectoryDos();
        if (cwd.size() >= 2 && cp932::AsciiUpper(cwd[0]) == cp932::AsciiUpper(name[0])) {
          auto current = CurrentDirectoryStart(resolver);
          if (current.error == DosError::kNone) start.parts = std::move(current.parts);
        }
      }
      for (auto& part : SplitComponents(rest)) start.parts.push_back(std::move(part));
      return start;
    }
    if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
      auto parts = SplitComponents(name.substr(2));
      if (parts.size() < 2 || IsDotComponent(parts[0]) || IsDotComponent(parts[1]))
        return {DosError::kPathNotFound, {}, {}, {}};
      const std::string key = "\\\\" + cp932::AnsiUpper(parts[0]) + "\\" + cp932::AnsiUpper(parts[1]);
      const auto& root = impl.UncRoot(resolver.driveMap(), key, parts[0], parts[1]);
      if (!root) return {DosError::kPathNotFound, {}, {}, {}};
      Start start{DosError::kNone, key, *root, {}};
      start.parts.assign(std::make_move_iterator(parts.begin() + 2), std::make_move_iterator(parts.end()));
      return start;
    }
    auto start = CurrentDirectoryStart(resolver);
    if (start.error != DosError::kNone) return start;
    if (!name.empty() && IsSeparator(name[0])) start.parts.clear();
    for (auto& part : SplitComponents(name)) start.parts.push_back(std::move(part));
    return start;
  }
};

DosNameResolver::DosNameResolver(const DriveMap& map) : map_(map), impl_(std::make_unique<Impl>()) {}
DosNameResolver::~DosNameResolver() = default;

std::string DosNameResolver::CurrentDirectoryDos() const {
  std::error_code ec;
  const std::string host = std::filesystem::current_path(ec).string();
  if (ec) return {};
  if (host != impl_->cwdHost || impl_->cwdDos.empty()) {
    impl_->cwdHost = host;
    impl_->cwdDos = map_.HostToDos(host).value_or(std::string());
  }
  return impl_->cwdDos;
}

namespace {

// For a name that starts at a root ("X:\" or "\\SERVER\SHARE\"): the index just past its last
// separator when what follows is a plain last component; npos otherwise. The text before that
// index then names the same folder whatever last component follows it.
std::size_t PlainLastComponentStart(std::string_view name) {
  constexpr std::size_t npos = std::string_view::npos;
  const bool drive =
      name.size() >= 3 && cp932::IsAsciiLetter(name[0]) && name[1] == ':' && IsSeparator(name[2]);
  const bool unc = name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1]);
  if (!drive && !unc) return npos;
  // The name starts with a separator, so it has a last one.
  const std::size_t lastSeparator = cp932::FindLastChar(name, kSeparators);
  // In "\\SERVER\SHARE" the last part is the share, a root of its own, not an entry of a folder.
  if (unc && (lastSeparator < 2 || cp932::FindChar(name.substr(2, lastSeparator - 2), kSeparators) == npos))
    return npos;
  const std::string_view last = name.substr(lastSeparator + 1);
  if (last.empty() || last == "." || last == "..") return npos;
  return lastSeparator + 1;
}

}  // namespace

DosNameResolver::Impl::Folder* DosNameResolver::Impl::ParentFolder(DosNameResolver& resolver,
                                                                   std::string_view name, std::string& last,
                                                                   DosError& error) {
  Impl& impl = *resolver.impl_;
  name = UpToZero(name);
  // A drive the map lacks fails before anything else is looked at (its root is looked up once).
  if (StartsWithDrive(name) && !impl.DriveRoot(resolver.driveMap(), name[0])) {
    error = DosError::kInvalidDrive;
    return nullptr;
  }
  const std::size_t lastStart = PlainLastComponentStart(name);
  const std::string_view parentText =
      lastStart == std::string_view::npos ? std::string_view() : name.substr(0, lastStart);
  if (!parentText.empty()) {
    const auto known = impl.parentsByText.find(parentText);
    if (known != impl.parentsByText.end()) {
      error = known->second.error;
      if (known->second.folder != nullptr) last.assign(name.substr(lastStart));
      return known->second.folder;
    }
  }
  // Keeps what the way to the parent gave; a failure is kept only when the next try must fail too.
  const auto learn = [&](Folder* folder, DosError failure) {
    if (!parentText.empty()) impl.parentsByText.emplace(parentText, KnownParent{folder, failure});
    error = failure;
    return folder;
  };

  auto start = Locate(resolver, name);
  if (start.error != DosError::kNone) {
    // For a name from a root (the only kind kept), Locate fails only on a drive or share the map
    // lacks (looked up once per run), or on a name that is wrong as it stands.
    return learn(nullptr, start.error);
  }
  last.clear();
  if (!start.parts.empty() && !IsDotComponent(start.parts.back())) {
    last = std::move(start.parts.back());
    start.parts.pop_back();
  }
  Folder* folder = &impl.FolderAt(start.rootHost);
  std::string key = start.rootKey;
  for (const auto& part : Normalize(std::move(start.parts))) {
    key.push_back('\\');
    key += part;
    // A device (NUL, CON, COM1...) is no folder.
    if (IsDeviceName(part)) return learn(nullptr, DosError::kPathNotFound);
    const auto known = impl.foldersByDosKey.find(key);
    if (known != impl.foldersByDosKey.end()) {
      folder = known->second;
      continue;
    }
    auto host = Find(*folder, part, Want::Folder);
    // "dotdir." names dotdir when no folder is named so exactly.
    if (!host.path && host.error == DosError::kNone)
      if (const auto withoutDot = FolderWithoutFinalDot(part))
        host = Find(*folder, *withoutDot, Want::Folder);
    if (!host.path) {
      // A listing that could not be read is read again next time.
      if (host.error != DosError::kNone) {
        error = host.error;
        return nullptr;
      }
      // Not among the entries of a listing kept for the run, or no host name at all.
      return learn(nullptr, DosError::kPathNotFound);
    }
    folder = &impl.FolderAt(*host.path);
    impl.foldersByDosKey.emplace(key, folder);
  }
  return learn(folder, DosError::kNone);
}

DosResolution DosNameResolver::ResolveParent(std::string_view dosName, std::string* lastComponent) {
  std::string last;
  DosError error = DosError::kNone;
  const Impl::Folder* folder = Impl::ParentFolder(*this, dosName, last, error);
  if (lastComponent != nullptr) *lastComponent = folder != nullptr ? last : std::string();
  if (folder == nullptr) return {error, {}};
  return {DosError::kNone, folder->hostPath};
}

DosResolution DosNameResolver::Resolve(std::string_view dosName) {
  std::string last;
  DosError error = DosError::kNone;
  Impl::Folder* folder = Impl::ParentFolder(*this, dosName, last, error);
  if (folder == nullptr) return {error, {}};
  last.resize(WithoutTrailingDotsAndBlanks(last).size());
  if (last.empty()) return {DosError::kNone, folder->hostPath};
  if (IsDeviceName(last)) return {DosError::kFileNotFound, {}};  // a device, no file
  auto host = Impl::Find(*folder, last, Want::Any);
  if (!host.path) return {host.error != DosError::kNone ? host.error : DosError::kFileNotFound, {}};
  return {DosError::kNone, std::move(*host.path)};
}

std::optional<std::string> DosNameResolver::FindOrdinaryFile(std::string_view dosName) {
  std::string last;
  DosError error = DosError::kNone;
  Impl::Folder* folder = Impl::ParentFolder(*this, dosName, last, error);
  // A folder that cannot be read holds no file this test can see.
  if (folder == nullptr || last.empty()) return std::nullopt;
  if (!HasWildcard(last)) {
    last.resize(WithoutTrailingDotsAndBlanks(last).size());
    if (last.empty() || IsDeviceName(last)) return std::nullopt;  // a device is no ordinary file
    return Impl::Find(*folder, last, Want::VisibleFile).path;
  }

  // With wildcards: the matching ordinary file with the smallest DOS name, for a stable answer.
  DosError listError = DosError::kNone;
  FolderListing* listing = Impl::Listing(*folder, listError);
  if (listing == nullptr) return std::nullopt;
  const FolderListing::Entry* best = nullptr;
  for (auto& entry : listing->entries()) {
    if (best != nullptr && entry.dosName >= best->dosName) continue;
    if (DosPatternMatch(last, entry.dosName) &&
        Accepts(Want::VisibleFile, Impl::KindOf(*folder, entry), entry.hostName))
      best = &entry;
  }
  if (best == nullptr) return std::nullopt;
  return JoinHost(folder->hostPath, best->hostName);
}

}  // namespace ravelko
