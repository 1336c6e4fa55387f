// One host folder's entries, read once and looked up by host name (UTF-8) with ASCII letter case
// ignored: an open-addressing table over the entries, so a look-up allocates nothing. Looking up
// in the host's terms makes every code page 932 spelling of a host name find it (0xED 0x40 and
// 0xFA 0x5C are both U+7E8A), as the exact name tried on the host does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko {

// What an entry is, as far as a look-up needs to know. Unchecked: the listing did not say (a
// symlink, or a file system without entry types) and nobody has asked yet.
enum class EntryKind : unsigned char { Unchecked, File, Folder, Other, Missing, Unknown };

// Equal as host names (UTF-8) with ASCII letter case ignored. The bytes of a multi-byte UTF-8
// character are all 0x80 or above, so folding byte by byte never touches them.
bool SameHostNameNoCase(std::string_view a, std::string_view b);

// A hash that agrees with SameHostNameNoCase.
std::uint64_t HostNameHashNoCase(std::string_view name);

class FolderListing {
 public:
  struct Entry {
    std::string hostName;  // as the host has it (UTF-8)
    std::string dosName;   // code page 932
    EntryKind kind;
  };

  FolderListing() = default;
  // The entries of a host folder that have a code page 932 name of one component. When the folder
  // cannot be read (opendir or readdir fails) the listing is empty and error() holds the errno.
  static FolderListing Read(const std::string& hostPath);
  // The same over given entries (for tests and for callers that list otherwise).
  explicit FolderListing(std::vector<Entry> entries);

  std::vector<Entry>& entries() noexcept { return entries_; }
  const std::vector<Entry>& entries() const noexcept { return entries_; }
  // 0 when the folder was read; else the errno that stopped it.
  int error() const noexcept { return error_; }

  // Calls visit(Entry&) for every entry whose host name equals `hostName` (UTF-8) with ASCII
  // letter case ignored, in no particular order.
  template <typename Visit>
  void ForEachNoCase(std::string_view hostName, Visit&& visit) {
    if (slots_.empty()) return;
    for (std::size_t slot = HostNameHashNoCase(hostName) & mask_; slots_[slot] != 0;
         slot = (slot + 1) & mask_) {
      Entry& entry = entries_[slots_[slot] - 1];
      if (SameHostNameNoCase(entry.hostName, hostName)) visit(entry);
    }
  }

 private:
  void BuildTable();

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // 0 empty, else entry index + 1
  std::size_t mask_ = 0;
  int error_ = 0;
};

}  // namespace ravelko
