/*
 * Decides which Wine prefix a start uses and, when no log directory is known, searches prefixes
 * for a to-do list. ChooseWineStart gathers the stored and environment values, asks
 * LooksForBolvane whether to search and FirstRunPlaces where, and lets the newest list found
 * replace the prefix. FirstRunFindingIn later translates that result through a drive map into the
 * form's values.
 */
#include "app/first_run.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/common/cp932_convert.h"
#include "platform/names/dos_names.h"
#include "platform/places/bolvane_search.h"
#include "platform/places/user_home.h"
#include "text/env_value.h"
#include "text/host_path.h"

namespace ravelko {

bool LooksForBolvane(std::string_view storedLogDirectory, bool programFolderHoldsList) {
  return storedLogDirectory.empty() && !programFolderHoldsList;
}

std::vector<PrefixPlace> FirstRunPlaces(std::string_view namedPrefix, std::string_view storedPrefix,
                                        std::string_view home, std::string_view dataHome) {
  // A named prefix wins over a stored one, and a stored one counts only when it is a host path;
  // anything else falls through to the empty name, which stands for the usual places.
  if (!namedPrefix.empty()) return WinePrefixPlaces(namedPrefix, home, dataHome);
  if (IsHostPath(storedPrefix)) return WinePrefixPlaces(storedPrefix, home, dataHome);
  return WinePrefixPlaces("", home, dataHome);
}

WineStart ChooseWineStart(const std::string& programHostPath, const SearchBound& bound) {
  const PrefixChoice choice = ChoosePrefixInUse();
  const std::string& namedPrefix = choice.namedPrefix;
  const std::string& storedPrefix = choice.storedPrefix;

  WineStart start;
  // Set before the early return, so a start that does not search still has its prefix, with the
  // folder and the prefix to keep left empty.
  start.prefix = choice.prefix;
  if (!LooksForBolvane(choice.stored.bolvane, FolderHoldsTodoList(HostFolderOf(programHostPath))))
    return start;
  // A first run: the prefix WINEPREFIX gives is kept, unless a list found names its own.
  start.prefixToKeep = namedPrefix;

  const std::string home = UserHome();
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::vector<FoundList> found = FindTodoListsAt(
      FirstRunPlaces(namedPrefix, storedPrefix, home, IsSet(dataHome) ? dataHome : ""), bound);
  // With no list found, the chosen prefix and the named one to keep stay as set above.
  if (const FoundList* newest = NewestList(found)) {
    start.prefix = newest->prefix;
    start.foundListFolder = newest->folder;
    start.prefixToKeep = newest->prefix;
  }
  return start;
}

FirstRunFinding FirstRunFindingIn(const DriveMap& map, const WineStart& wine) {
  FirstRunFinding finding;
  // A folder that no drive reaches leaves the DOS name empty, while the prefix is still passed on.
  if (!wine.foundListFolder.empty())
    finding.logDirectoryDos = map.HostToDos(wine.foundListFolder).value_or(std::string());
  finding.winePrefix = cp932::FromUtf8Kept(wine.prefixToKeep);
  return finding;
}

}  // namespace ravelko
