// Finds and loads the program's window part (app/window_entry.h) when a window is to be shown, so
// that a run without a window loads no Qt. It lies beside the program (a build tree, a portable
// folder) or in the package's own library folder, found from the program's folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/window_entry.h"

namespace ravelko {

// Where the window part is looked for, in order, for the program at programHostPath: beside it,
// then in installedFolder taken from the program's folder ("../lib/x86_64-linux-gnu/ravelko" for
// /usr/bin). None without a program path.
std::vector<std::string> WindowPartPlaces(std::string_view programHostPath, std::string_view installedFolder);

struct WindowPart {
  RavelkoRunWindow runWindow = nullptr;
  RavelkoPlatformStarts platformStarts = nullptr;
  std::string problem;  // when it was not loaded: why, in one line (UTF-8)
  bool loaded() const { return runWindow != nullptr && platformStarts != nullptr; }
};

// Loads the first window part found for the running program. It stays loaded to the end.
WindowPart LoadWindowPart();

}  // namespace ravelko
