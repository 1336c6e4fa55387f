#include "platform/folder_listing.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "platform/cp932_convert.h"
#include "text/cp932_bytes.h"
#include "text/fnv1a.h"

namespace ravelko {
namespace {

// A host name whose code page 932 form holds a backslash of its own (or a '/', which the host
// cannot have) would read as several DOS components: it has no DOS name.
bool IsOneComponent(std::string_view name) {
  return name.find('\\') == std::string_view::npos || cp932::FindChar(name, "\\") == std::string_view::npos;
}

}  // namespace

bool SameHostNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (cp932::AsciiUpper(a[i]) != cp932::AsciiUpper(b[i])) return false;
  }
  return true;
}

// FNV-1a over the bytes with every a-z folded: names that are equal under SameHostNameNoCase fold
// to the same bytes, so they hash alike.
std::uint64_t HostNameHashNoCase(std::string_view name) {
  const std::uint64_t hash = Fnv1a64(name, [](char c) { return cp932::AsciiUpper(c); });
  return hash ^ (hash >> 29);
}

FolderListing::FolderListing(std::vector<Entry> entries) : entries_(std::move(entries)) {
  BuildTable();
}

FolderListing FolderListing::Read(const std::string& hostPath) {
  FolderListing listing;
  DIR* dir = ::opendir(hostPath.c_str());
  if (dir == nullptr) {
    listing.error_ = errno;
    return listing;
  }
  for (;;) {
    errno = 0;  // readdir's end and its failure differ only in errno
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      listing.error_ = errno;
      break;
    }
    const std::string_view hostName(entry->d_name, std::strlen(entry->d_name));
    if (hostName == "." || hostName == "..") continue;
    auto dosName = cp932::FromUtf8Strict(hostName);
    if (!dosName || !IsOneComponent(*dosName)) continue;
    EntryKind kind = EntryKind::Other;
    switch (entry->d_type) {
      case DT_REG:
        kind = EntryKind::File;
        break;
      case DT_DIR:
        kind = EntryKind::Folder;
        break;
      case DT_LNK:
      case DT_UNKNOWN:
        kind = EntryKind::Unchecked;
        break;
      default:
        break;
    }
    listing.entries_.push_back({std::string(hostName), std::move(*dosName), kind});
  }
  ::closedir(dir);
  // Half a folder is no answer: a read that failed partway lists nothing.
  if (listing.error_ != 0) listing.entries_.clear();
  listing.BuildTable();
  return listing;
}

void FolderListing::BuildTable() {
  std::size_t size = 8;
  while (size < entries_.size() * 2) size *= 2;
  slots_.assign(size, 0);
  mask_ = size - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = HostNameHashNoCase(entries_[i].hostName) & mask_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

}  // namespace ravelko
