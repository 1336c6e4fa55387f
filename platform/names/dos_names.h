// DOS names over the host file system, laid out as a Wine prefix (platform/names/drive_map.h): each
// name found component by component, as Wine finds it. All DOS names are code page 932 byte strings.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/names/drive_map.h"
#include "text/dos_error.h"

namespace ravelko {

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
  // (UTF-8) name with letter case ignored as Wine ignores it: the exact name first, then the
  // folder's entries, then their short names.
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
