#include "callup/host/host_call_up_services.h"

#include "platform/common/cp932_convert.h"
#include "platform/names/dos_file.h"
#include "platform/places/platform_error.h"
#include "platform/programs/japanese_locale.h"
#include "text/host_path.h"

namespace ravelko {

HostCallUpServices::HostCallUpServices(const DriveMap& map) : resolver_(map) {}

HostCallUpServices::~HostCallUpServices() = default;

std::vector<unsigned char> HostCallUpServices::ReadList(const std::string& listPath) {
  if (IsHostPath(listPath)) {
    // A name that cannot be a host name (no UTF-8 form) names no file.
    const std::optional<std::string> hostPath = cp932::ToUtf8Strict(listPath);
    if (!hostPath) throw DosIoError(DosError::kFileNotFound);
    return ReadWholeHostFile(*hostPath);
  }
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
  return StartAll({plan}).front();
}

// One starter for the whole batch (platform/programs/detached_spawn.h).
std::vector<StartOutcome> HostCallUpServices::StartAll(const std::vector<StartResult>& plans) {
  if (!spawner_) spawner_.emplace();
  std::vector<StartCommand> commands;
  commands.reserve(plans.size());
  for (const StartResult& plan : plans)  // a planned locale is built at the first start that needs it
    commands.push_back(plan.buildLocaleIn.empty()
                           ? plan.command
                           : WithJapaneseLocaleBuilt(plan.command, plan.buildLocaleIn));
  std::vector<StartOutcome> outcomes;
  outcomes.reserve(plans.size());
  for (const Result<pid_t>& pid : spawner_->SpawnAll(commands))
    outcomes.push_back(pid ? StartOutcome{} : StartOutcome{StartFailure::kSystem, pid.error()});
  return outcomes;
}

}  // namespace ravelko
