// Which Wine prefix a start works in, and the first run that finds Bolvane by itself: with no log
// directory stored and no to-do list beside the program, the user's Wine prefixes are searched
// (platform/places/bolvane_search.h) and the newest list found becomes the log directory; its prefix is
// kept in the settings and used on later starts, unless WINEPREFIX names another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/prefix_in_use.h"
#include "text/wine_prefix_places.h"
#include "window/model/form_model.h"

namespace ravelko {

// Whether a start looks for Bolvane: no log directory stored and no list beside the program.
bool LooksForBolvane(std::string_view storedLogDirectory, bool programFolderHoldsList);

// Where it looks: only in the prefix named or kept, which is the one everything runs in; else in
// every usual place (WinePrefixPlaces).
std::vector<PrefixPlace> FirstRunPlaces(std::string_view namedPrefix, std::string_view storedPrefix,
                                        std::string_view home, std::string_view dataHome);

// What the start settled on (host paths, UTF-8).
struct WineStart {
  std::string prefix;           // the prefix in use
  std::string foundListFolder;  // the folder of the list found; empty when none was looked for or found
  std::string prefixToKeep;     // for the settings when they keep none, after a first run (see
                                // LooksForBolvane): the prefix of the list found, else the one
                                // WINEPREFIX named; empty: nothing to keep
};

// Reads the environment, the stored log directory and prefix (the settings beside the program or
// in the config folder, as the program would use them) and the program's folder, and searches
// within `bound` when LooksForBolvane says so.
WineStart ChooseWineStart(const std::string& programHostPath, const SearchBound& bound = {});

class DriveMap;

// What the first run found, named as the window and the call-up name it: the list's folder by its
// DOS name in the prefix's drive map.
FirstRunFinding FirstRunFindingIn(const DriveMap& map, const WineStart& wine);

}  // namespace ravelko
