// Where a first run looks for Bolvane's to-do list, as text: the user's Wine prefixes, which
// folders of a prefix a search leaves out, how far it goes, and which list is taken when several
// are found. No folder is looked at here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko {

// A folder that is a Wine prefix, or (holdsPrefixes) one whose every folder may be one, as
// winetricks keeps ~/.local/share/wineprefixes/NAME.
struct PrefixPlace {
  std::string folder;
  bool holdsPrefixes = false;
  bool operator==(const PrefixPlace&) const = default;
};

// The places in the order they are looked at. A prefix named by WINEPREFIX (absolute) is the only
// one, since Wine would use no other; without it: ~/.wine, winetricks' prefixes, then those of
// Bottles (also as a Flatpak), PlayOnLinux, CrossOver and Lutris. dataHome is $XDG_DATA_HOME (used
// when absolute, else home/.local/share). Empty when there is neither a prefix nor a home.
std::vector<PrefixPlace> WinePrefixPlaces(std::string_view winePrefix, std::string_view home,
                                          std::string_view dataHome);

// How far the search of one prefix goes: folders below drive_c down to `depth`, and at most
// `entries` entries looked at, so a prefix full of games cannot stretch a first start.
struct SearchBound {
  std::size_t entries = 20000;
  int depth = 6;
};

// The folders of drive_c a search leaves out: Wine's own windows folder, which holds no user
// program's files and is the biggest folder of every prefix. `depth` 0 is drive_c's own entries.
bool SkippedInDriveC(std::string_view name, int depth);

// Bolvane's list file, whose name Windows matches with letter case ignored.
bool IsTodoListName(std::string_view hostName);

// A list found: its prefix, its folder (host paths) and when it was last written.
struct FoundList {
  std::string prefix;
  std::string folder;
  std::int64_t modifiedNs = 0;
  bool operator==(const FoundList&) const = default;
};

// The list a first run takes: the newest; of equally new ones, the first found. nullptr for none.
const FoundList* NewestList(std::span<const FoundList> found);

}  // namespace ravelko
