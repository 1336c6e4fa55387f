#include "callup/call_up.h"
#include "platform/dos_file.h"
#include "platform/program_start.h"

namespace ravelko {

HostCallUpServices::HostCallUpServices(const DriveMap& map) : resolver_(map) {}

HostCallUpServices::~HostCallUpServices() = default;

std::vector<unsigned char> HostCallUpServices::ReadList(const std::string& listPath) {
  return ReadWholeFile(resolver_, listPath);
}

std::optional<std::string> HostCallUpServices::FindFile(const std::string& dosName) {
  return resolver_.FindOrdinaryFile(dosName);
}

void HostCallUpServices::StartEditor(const std::string& /*commandLine*/, const std::string& editorPart,
                                     const std::string& hostPath) {
  // A failed start is passed over without a word; the result is for tests of the start itself.
  ::ravelko::StartEditor(resolver_, editorPart, hostPath);
}

}  // namespace ravelko
