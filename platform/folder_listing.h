// One host folder's entries by their DOS names, read once and looked up with ASCII letter case
// ignored: an open-addressing table over the entries, so a look-up allocates nothing.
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

// Equal as DOS names: ASCII letters in either case, double-byte characters byte for byte.
bool SameNameNoCase(std::string_view a, std::string_view b);

// A hash that agrees with SameNameNoCase.
std::uint64_t NameHashNoCase(std::string_view name);

class FolderListing {
 public:
  struct Entry {
    std::string hostName;  // as the host has it (UTF-8)
    std::string dosName;   // code page 932
    EntryKind kind;
  };

  FolderListing() = default;
  // The entries of a host folder that have a code page 932 name of one component; none when the
  // folder cannot be read.
  static FolderListing Read(const std::string& hostPath);
  // The same over given entries (for tests and for callers that list otherwise).
  explicit FolderListing(std::vector<Entry> entries);

  std::vector<Entry>& entries() noexcept { return entries_; }
  const std::vector<Entry>& entries() const noexcept { return entries_; }

  // Calls visit(Entry&) for every entry whose DOS name equals `dosName` with ASCII letter case
  // ignored, in no particular order.
  template <typename Visit>
  void ForEachNoCase(std::string_view dosName, Visit&& visit) {
    if (slots_.empty()) return;
    for (std::size_t slot = NameHashNoCase(dosName) & mask_; slots_[slot] != 0; slot = (slot + 1) & mask_) {
      Entry& entry = entries_[slots_[slot] - 1];
      if (SameNameNoCase(entry.dosName, dosName)) visit(entry);
    }
  }

 private:
  void BuildTable();

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // 0 empty, else entry index + 1
  std::size_t mask_ = 0;
};

}  // namespace ravelko
