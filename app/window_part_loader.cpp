#include "app/window_part_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/programs/program_path.h"
#include "text/control_picture.h"

namespace ravelko {

std::vector<std::string> WindowPartPlaces(std::string_view programHostPath,
                                          std::string_view installedFolder) {
  std::vector<std::string> places;
  const std::filesystem::path program(programHostPath);
  if (programHostPath.empty() || !program.has_parent_path()) return places;
  const std::filesystem::path folder = program.parent_path();
  places.push_back((folder / kWindowPartFile).string());
  if (!installedFolder.empty()) {
    const std::string installed = (folder / installedFolder / kWindowPartFile).lexically_normal().string();
    if (installed != places.front()) places.push_back(installed);
  }
  return places;
}

WindowPart LoadWindowPart() {
  WindowPart part;
  const std::vector<std::string> places = WindowPartPlaces(ProgramHostPath(), RAVELKO_WINDOW_PART_FOLDER);
  for (const std::string& place : places) {
    if (::access(place.c_str(), F_OK) != 0 && errno == ENOENT) continue;
    // Loaded once and kept: Qt and the window stay until the process ends. Lazily, as a program
    // linked to Qt would load it: binding every function of the libraries under Qt at once (X11,
    // FreeType, ...) costs a millisecond or two of the window's start. The part itself is linked to
    // bind at once, so that a part that does not fit the Qt installed still fails here.
    void* handle = ::dlopen(place.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      part.problem = ShownText(std::string("ravelko: cannot load the window: ") + (why ? why : place));
      return part;
    }
    part.runWindow = reinterpret_cast<RavelkoRunWindow>(::dlsym(handle, kRunWindowEntry));
    part.platformStarts = reinterpret_cast<RavelkoPlatformStarts>(::dlsym(handle, kPlatformStartsEntry));
    if (!part.loaded())
      part.problem = ShownText("ravelko: cannot load the window: " + place + " is from another build");
    return part;
  }
  std::string line = "ravelko: cannot open the window: its part is missing";
  for (std::size_t i = 0; i < places.size(); ++i) line += (i == 0 ? ": " : ", ") + places[i];
  part.problem = ShownText(line);
  return part;
}

}  // namespace ravelko
