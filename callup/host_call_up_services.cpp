#include "callup/host_call_up_services.h"

#include "platform/dos_file.h"

namespace ravelko {

HostCallUpServices::HostCallUpServices(const DriveMap& map) : resolver_(map) {}

HostCallUpServices::~HostCallUpServices() = default;

std::vector<unsigned char> HostCallUpServices::ReadList(const std::string& listPath) {
  return ReadWholeFile(resolver_, listPath);
}

std::optional<std::string> HostCallUpServices::FindFile(const std::string& dosName) {
  return resolver_.FindOrdinaryFile(dosName);
}

StartOutcome HostCallUpServices::StartEditor(const std::string& editor, const std::string& dosPath,
                                             const std::string& hostPath) {
  // The editor text is the same for every file of a call-up: its program is found at the first start.
  if (!starter_ || editorText_ != editor) {
    starter_ = std::make_unique<EditorStarter>(resolver_, editor);
    editorText_ = editor;
  }
  const StartResult result = starter_->Start(dosPath, hostPath);
  if (result.started) return {};
  return {false, StartFailureText(result.failure, result.error)};
}

}  // namespace ravelko
