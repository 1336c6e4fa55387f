/*
 * Works on paths and names as text alone: one function lists the folders to search, two judge
 * names met during a search, and the last picks among the lists found.
 */
#include "text/wine_prefix_places.h"

#include "text/cp932_bytes.h"
#include "text/host_path.h"

namespace ravelko {

std::vector<PrefixPlace> WinePrefixPlaces(std::string_view winePrefix, std::string_view home,
                                          std::string_view dataHome) {
  // A value that is not a host path is ignored, and the list below is used.
  if (IsHostPath(winePrefix)) return {{std::string(winePrefix), false}};
  if (!IsHostPath(home)) return {};
  const std::string data = IsHostPath(dataHome) ? std::string(dataHome) : JoinHost(home, ".local/share");
  return {
      {JoinHost(home, ".wine"), false},
      {JoinHost(data, "wineprefixes"), true},
      {JoinHost(data, "bottles/bottles"), true},
      {JoinHost(home, ".var/app/com.usebottles.bottles/data/bottles/bottles"), true},
      {JoinHost(home, ".PlayOnLinux/wineprefix"), true},
      {JoinHost(home, ".cxoffice"), true},
      {JoinHost(home, "Games"), true},
  };
}

bool SkippedInDriveC(std::string_view name, int depth) {
  // A folder named windows deeper down is not left out.
  return depth == 0 && cp932::EqualIgnoringCase(name, "windows");
}

bool IsTodoListName(std::string_view hostName) {
  return cp932::EqualIgnoringCase(hostName, "todolst2.dat");
}

// The result points into the caller's array, so it must not outlive it.
const FoundList* NewestList(std::span<const FoundList> found) {
  const FoundList* newest = nullptr;
  for (const FoundList& list : found)
    if (newest == nullptr || list.modifiedNs > newest->modifiedNs) newest = &list;
  return newest;
}

}  // namespace ravelko
