// The first run's search for Bolvane's to-do list in the user's Wine prefixes: a breadth-first
// walk of each prefix's drive_c, bounded (text/wine_prefix_places.h), that follows no folder link
// (Wine links the user's Documents and Desktop into every prefix) and reads no file.
#pragma once

#include <string>
#include <vector>

#include "text/wine_prefix_places.h"

namespace ravelko {

// The prefixes at these places: a folder holding drive_c, in the order of the places (the folders
// of a place that holds prefixes in name order).
std::vector<std::string> WinePrefixesAt(const std::vector<PrefixPlace>& places);

// Every to-do list within the bound of one prefix's drive_c, shallow ones first. A folder that
// cannot be read is passed over.
std::vector<FoundList> FindTodoLists(const std::string& prefix, const SearchBound& bound);

// True when the host folder holds an ordinary file named todolst2.dat (letter case ignored).
bool FolderHoldsTodoList(const std::string& folder);

// The lists of all prefixes at these places, in their order.
std::vector<FoundList> FindTodoListsAt(const std::vector<PrefixPlace>& places, const SearchBound& bound);

}  // namespace ravelko
