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

StartResult HostCallUpServices::PlanStart(const std::string& editor, const std::string& dosPath,
                                          const std::string& hostPath) {
  // The editor text is the same for every file of a call-up: its program is found at the first plan.
  if (!starter_ || editorText_ != editor) {
    starter_ = std::make_unique<EditorStarter>(resolver_, editor);
    editorText_ = editor;
  }
  return starter_->Plan(dosPath, hostPath);
}

StartOutcome HostCallUpServices::Start(const StartResult& plan) {
  if (!spawner_) spawner_.emplace();
  const pid_t pid = spawner_->Spawn(plan.command);
  if (pid < 0) return {StartFailure::kSystem, static_cast<int>(-pid)};
  return {};
}

}  // namespace ravelko
