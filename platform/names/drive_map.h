// The drive map of a Wine prefix: $WINEPREFIX/dosdevices holds a symlink per drive ("c:" .. "z:")
// and unc/SERVER/SHARE for "\\SERVER\SHARE". Drive Z: is the host root when the map has no "z:".
// All DOS names are code page 932 byte strings.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace ravelko
