/*
 * Walks the file system below Wine prefixes and returns the to-do lists it meets, each with its
 * prefix, folder and modification time in nanoseconds. Places are turned into prefixes first, then
 * each prefix's drive_c is walked from a queue of folders. Listings are sorted, so an unchanged
 * tree gives the same result even when the entry bound cuts the walk short.
 */
#include "platform/places/bolvane_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "text/host_path.h"

namespace ravelko {
namespace {

struct Entry {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

// The entries of a folder in name order; empty when it cannot be read.
std::vector<Entry> ReadFolder(const std::string& folder) {
  std::vector<Entry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), entry->d_type});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// lstat does not follow a link, so a link to a folder is no folder here and the walk cannot loop
// through one.
bool IsRealFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// A folder that several places name is kept once, where it first came up; paths are compared as
// text.
std::vector<std::string> WinePrefixesAt(const std::vector<PrefixPlace>& places) {
  std::vector<std::string> prefixes;
  const auto addIfPrefix = [&prefixes](const std::string& folder) {
    struct stat st {};
    if (::stat(JoinHost(folder, "drive_c").c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        std::find(prefixes.begin(), prefixes.end(), folder) == prefixes.end())
      prefixes.push_back(folder);
  };
  for (const PrefixPlace& place : places) {
    if (!place.holdsPrefixes) {
      addIfPrefix(place.folder);
      continue;
    }
    for (const Entry& entry : ReadFolder(place.folder)) addIfPrefix(JoinHost(place.folder, entry.name));
  }
  return prefixes;
}

// With bound.depth 1, a list in drive_c/a is found (drive_c is depth 0), but drive_c/a/b is not
// queued.
std::vector<FoundList> FindTodoLists(const std::string& prefix, const SearchBound& bound) {
  std::vector<FoundList> found;
  std::deque<std::pair<std::string, int>> folders{{JoinHost(prefix, "drive_c"), 0}};
  std::size_t looked = 0;
  while (!folders.empty()) {
    auto [folder, depth] = std::move(folders.front());
    folders.pop_front();
    for (const Entry& entry : ReadFolder(folder)) {
      // Entries of other names count too: with bound.entries 3, the fourth entry ends the walk and
      // the lists found so far are returned.
      if (++looked > bound.entries) return found;
      const std::string path = JoinHost(folder, entry.name);
      if (IsTodoListName(entry.name)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
          found.push_back(
              {prefix, folder,
               static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec});
        // A folder that bears the list's name is not searched either.
        continue;
      }
      if (depth >= bound.depth || SkippedInDriveC(entry.name, depth)) continue;
      const bool folderEntry = entry.type == DT_DIR || (entry.type == DT_UNKNOWN && IsRealFolder(path));
      if (folderEntry) folders.emplace_back(path, depth + 1);
    }
  }
  return found;
}

bool FolderHoldsTodoList(const std::string& folder) {
  for (const Entry& entry : ReadFolder(folder)) {
    struct stat st {};
    if (IsTodoListName(entry.name) && ::stat(JoinHost(folder, entry.name).c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
      return true;
  }
  return false;
}

// The bound applies to each prefix afresh, so a large one does not use up the next one's share.
std::vector<FoundList> FindTodoListsAt(const std::vector<PrefixPlace>& places, const SearchBound& bound) {
  std::vector<FoundList> found;
  for (const std::string& prefix : WinePrefixesAt(places)) {
    std::vector<FoundList> lists = FindTodoLists(prefix, bound);
    found.insert(found.end(), std::make_move_iterator(lists.begin()), std::make_move_iterator(lists.end()));
  }
  return found;
}

}  // namespace ravelko
