// The call-up's services over the host: the DOS file layer and the program start.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callup/call_up.h"
#include "platform/names/dos_names.h"
#include "platform/programs/detached_spawn.h"
#include "platform/programs/program_start.h"

namespace ravelko {

// The services of a call-up over the host. Make one per call-up: its resolver keeps folder listings
// for its life, and the editor's program is found once in it.
class HostCallUpServices : public CallUpServices {
 public:
  explicit HostCallUpServices(const DriveMap& map);
  ~HostCallUpServices() override;
  std::vector<unsigned char> ReadList(const std::string& listPath) override;
  std::optional<std::string> FindFile(const std::string& dosName) override;
  StartResult PlanStart(const std::string& editor, const std::string& dosPath,
                        const std::string& hostPath) override;
  StartOutcome Start(const StartResult& plan) override;
  std::vector<StartOutcome> StartAll(const std::vector<StartResult>& plans) override;

 private:
  DosNameResolver resolver_;
  std::optional<std::string> editorText_;
  std::unique_ptr<EditorStarter> starter_;
  std::optional<DetachedSpawner> spawner_;  // set up at the first start (ravelko-scan makes none)
};

}  // namespace ravelko
