// One host folder's entries, read once and looked up as Wine looks a Windows name up: by host name
// (UTF-8) with letter case ignored as Wine ignores it (full-width Latin, Greek, Cyrillic... too),
// and by the short name Wine gives a name that is not 8.3 itself. Looking up in the host's terms
// makes every code page 932 spelling of a host name find it (0xED 0x40 and 0xFA 0x5C are both
// U+7E8A), as the exact name tried on the host does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/name_choice.h"

namespace ravelko {

// What an entry is, as far as a look-up needs to know. Unchecked: the listing did not say (a
// symlink, or a file system without entry types) and nobody has asked yet.
enum class EntryKind : unsigned char { Unchecked, File, Folder, Other, Missing, Unknown };

// Equal as host names (UTF-8) with letter case ignored as Wine ignores it.
bool SameHostNameNoCase(std::string_view a, std::string_view b);

// A hash that agrees with SameHostNameNoCase.
std::uint64_t HostNameHashNoCase(std::string_view name);

class FolderListing {
 public:
  struct Entry {
    std::string hostName;   // as the host has it (UTF-8)
    std::string dosName;    // code page 932; the short name when code page 932 cannot spell it
    std::string shortName;  // Wine's short name; empty when the name is short itself
    EntryKind kind;
  };

  FolderListing() = default;
  // The entries of a host folder that have a DOS name of one component. When the folder cannot be
  // read (opendir or readdir fails) the listing is empty and error() holds the errno.
  static FolderListing Read(const std::string& hostPath);
  // The same over given entries (for tests and for callers that list otherwise).
  explicit FolderListing(std::vector<Entry> entries);

  // An entry for a host name: its DOS name and short name; false when it has no DOS name.
  static bool MakeEntry(std::string_view hostName, EntryKind kind, Entry& entry);

  std::vector<Entry>& entries() noexcept { return entries_; }
  const std::vector<Entry>& entries() const noexcept { return entries_; }
  // 0 when the folder was read; else the errno that stopped it.
  int error() const noexcept { return error_; }

  // Calls visit(Entry&) for every entry whose host name equals `hostName` (UTF-8) with letter
  // case ignored, in no particular order.
  template <typename Visit>
  void ForEachNoCase(std::string_view hostName, Visit&& visit) {
    const auto [first, last] = byName_.equal_range(HostNameHashNoCase(hostName));
    for (auto it = first; it != last; ++it)
      if (SameHostNameNoCase(entries_[it->second].hostName, hostName)) visit(entries_[it->second]);
  }

  // The entry for a host name (UTF-8) with letter case ignored that accept(Entry&) takes, as
  // NameChoice chooses; nullptr when there is none.
  template <typename Accept>
  Entry* FindNoCase(std::string_view hostName, Accept&& accept) {
    NameChoice<Entry> choice(hostName);
    ForEachNoCase(hostName, [&](Entry& entry) {
      if (accept(entry)) choice.Offer(entry, entry.hostName);
    });
    return choice.chosen();
  }

  // Calls visit(Entry&) for every entry whose short name is `dosName` (ASCII case ignored).
  template <typename Visit>
  void ForEachShortName(std::string_view dosName, Visit&& visit) {
    const auto [first, last] = byShortName_.equal_range(ShortNameHash(dosName));
    for (auto it = first; it != last; ++it)
      if (SameShortName(entries_[it->second].shortName, dosName)) visit(entries_[it->second]);
  }

 private:
  // Entry indexes by the hash of the name they are looked up by; a look-up compares the names of
  // the entries of its hash, so the index keeps no copy of a name.
  using Index = std::unordered_multimap<std::uint64_t, std::uint32_t>;

  static std::uint64_t ShortNameHash(std::string_view dosName);
  static bool SameShortName(std::string_view a, std::string_view b);

  void BuildIndex();

  std::vector<Entry> entries_;
  Index byName_;
  Index byShortName_;
  int error_ = 0;
};

}  // namespace ravelko
