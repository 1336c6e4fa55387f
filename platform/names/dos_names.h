// DOS names over the host file system, laid out as a Wine prefix: $WINEPREFIX/dosdevices holds a
// symlink per drive ("c:" .. "z:") and unc/SERVER/SHARE for "\\SERVER\SHARE". Drive Z: is the host
// root when the map has no "z:". All DOS names are code page 932 byte strings.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/dos_error.h"

namespace ravelko {

class DriveMap {
 public:
  // dosdevicesDir: the host folder holding the drive links.
  explicit DriveMap(std::string dosdevicesDir);

  // $WINEPREFIX/dosdevices, or $HOME/.wine/dosdevices when WINEPREFIX is unset; a relative prefix
  // is taken from the working folder and made absolute.
  static DriveMap FromEnvironment();

  const std::string& dosdevicesDir() const noexcept { return dosdevicesDir_; }

  // The Wine prefix the map belongs to: the folder that holds dosdevices (WINEPREFIX for Wine).
  std::string prefixDir() const;

  // True when the prefix is there and not the user's own (see RefusesPrefixOwner), as it is now:
  // nothing in it is run, neither a program found there nor Wine on it, and,
  // as Wine refuses such a prefix whole, the map then has no drive at all (Z: neither) and no
  // share, so nothing is read through it.
  bool prefixRefused() const;

  // Host folder of a drive letter (either case); nullopt when the map lacks it.
  std::optional<std::string> DriveRoot(char letter) const;

  // Host folder of "\\server\share" (names in code page 932); nullopt when the map lacks it.
  std::optional<std::string> UncRoot(std::string_view server, std::string_view share) const;

  // The DOS name of a host path: the drive whose folder is the longest prefix of the path.
  // nullopt when no drive holds it (cannot happen while Z: is the root) or it does not convert.
  std::optional<std::string> HostToDos(std::string_view hostPath) const;

 private:
  std::string dosdevicesDir_;
};

// Wine refuses a prefix that its user does not own ("not owned by you"), root's included unless the
// user is root; a prefix that is not there yet (owner nullopt) is Wine's to make.
bool RefusesPrefixOwner(std::optional<uid_t> owner, uid_t user);

// Outcome of resolving a DOS name: no error and the host path, or a DOS error code
// (kFileNotFound, kPathNotFound, kInvalidDrive for a drive the map lacks, or the code of a folder
// whose entries were needed but could not be read: kTooManyOpenFiles, kAccessDenied, ...).
struct DosResolution {
  DosError error = DosError::kNone;
  std::string hostPath;
};

// Resolves DOS names for one run (one call-up, one dialog): folder listings are read at most once
// per folder and kept for the resolver's life, so resolving many names whose letter case differs
// from the host's costs one listing per folder, not one per name.
class DosNameResolver {
 public:
  explicit DosNameResolver(const DriveMap& map);
  ~DosNameResolver();
  DosNameResolver(const DosNameResolver&) = delete;
  DosNameResolver& operator=(const DosNameResolver&) = delete;

  const DriveMap& driveMap() const noexcept { return map_; }

  // The host path of an existing entry with this DOS name, each component matched as its host
  // (UTF-8) name with ASCII letter case ignored: the exact name first, then the folder's entries.
  DosResolution Resolve(std::string_view dosName);

  // The host path of the parent folder; the last component (code page 932) is returned beside it
  // (empty when the parent cannot be had). Used where the last component is a pattern or a file to
  // be created.
  DosResolution ResolveParent(std::string_view dosName, std::string* lastComponent);

  // The existence test of the run time: the host path of the first ordinary file matching the name
  // ('*' and '?' in the last component as DOS wildcards). Folders and hidden files do not count,
  // read-only files do, a symlink counts as what it points to. Never raises: a folder that cannot
  // be read holds no file it can see.
  std::optional<std::string> FindOrdinaryFile(std::string_view dosName);

  // The DOS name of the current directory (from the host's working directory).
  std::string CurrentDirectoryDos() const;

 private:
  // The walk itself and what it has learnt of the host folders in this run.
  struct Impl;
  const DriveMap& map_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ravelko
