#include "platform/names/folder_listing.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "platform/common/cp932_convert.h"
#include "text/cp932_bytes.h"
#include "text/fnv1a.h"
#include "text/short_name.h"
#include "text/utf16_text.h"
#include "text/wide_case.h"

namespace ravelko {
namespace {

// A host name whose code page 932 form holds a backslash of its own (or a '/', which the host
// cannot have) would read as several DOS components: it has no DOS name.
bool IsOneComponent(std::string_view name) {
  return name.find('\\') == std::string_view::npos || cp932::FindChar(name, "\\") == std::string_view::npos;
}

}  // namespace

bool SameHostNameNoCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (cp932::IsAscii(a) && cp932::IsAscii(b)) return cp932::EqualIgnoringCase(a, b);
  return FoldHostNameCase(a) == FoldHostNameCase(b);
}

// FNV-1a over the folded name; names of ASCII alone, the common case, are folded byte by byte.
std::uint64_t HostNameHashNoCase(std::string_view name) {
  if (cp932::IsAscii(name)) return Fnv1a64(name, [](char c) { return cp932::AsciiUpper(c); });
  return Fnv1a64(FoldHostNameCase(name));
}

std::uint64_t FolderListing::ShortNameHash(std::string_view dosName) {
  return Fnv1a64(dosName, [](char c) { return cp932::AsciiUpper(c); });
}

bool FolderListing::SameShortName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && cp932::EqualIgnoringCase(a, b);
}

bool FolderListing::MakeEntry(std::string_view hostName, EntryKind kind, Entry& entry) {
  // Most names are short already, and only a name that is not needs its UTF-16 form.
  entry.shortName.clear();
  if (!IsShortName(hostName)) {
    const auto wide = Utf16FromUtf8(hostName);
    if (!wide) return false;
    entry.shortName = WineShortName(*wide).value_or(std::string());
  }
  entry.hostName.assign(hostName);
  entry.kind = kind;
  if (auto dosName = cp932::FromUtf8Strict(hostName)) {
    if (!IsOneComponent(*dosName)) return false;
    entry.dosName = std::move(*dosName);
  } else if (!entry.shortName.empty()) {
    entry.dosName = entry.shortName;  // as Wine names what code page 932 cannot spell
  } else {
    return false;
  }
  return true;
}

FolderListing::FolderListing(std::vector<Entry> entries) : entries_(std::move(entries)) {
  BuildIndex();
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
    Entry made;
    if (MakeEntry(hostName, kind, made)) listing.entries_.push_back(std::move(made));
  }
  ::closedir(dir);
  // Half a folder is no answer: a read that failed partway lists nothing.
  if (listing.error_ != 0) listing.entries_.clear();
  listing.BuildIndex();
  return listing;
}

void FolderListing::BuildIndex() {
  byName_.clear();
  byShortName_.clear();
  byName_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    byName_.emplace(HostNameHashNoCase(entries_[i].hostName), index);
    if (!entries_[i].shortName.empty()) byShortName_.emplace(ShortNameHash(entries_[i].shortName), index);
  }
}

}  // namespace ravelko
