#include "app/start_places.h"

#include "platform/programs/program_path.h"
#include "text/host_path.h"

namespace ravelko {

StartPlaces::StartPlaces(const std::string& programHostPath)
    : wine(ChooseWineStart(programHostPath)),
      driveMap(JoinHost(wine.prefix, "dosdevices")),
      settings(ProgramSettingsLocation(driveMap)),
      programDirectoryDos(ProgramDirectoryDos(driveMap)),
      firstRun(FirstRunFindingIn(driveMap, wine)) {}

}  // namespace ravelko
