// Call-up services that record what a call-up asks for: every file exists (host path "/host/" +
// the DOS name) and the list is whatever the test sets, or an I/O error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callup/call_up.h"
#include "platform/places/platform_error.h"

namespace ravelko::testing {

struct CallUpLog {
  std::vector<unsigned char> list;
  std::optional<int> failWith;            // a DOS error code for ReadList
  std::function<void(int reads)> onRead;  // runs inside ReadList, before it answers
  int reads = 0;
  std::vector<std::string> listPaths;
  std::vector<std::vector<std::string>> starts;     // the editor's arguments of each start
  StartFailure startFailure = StartFailure::kNone;  // every editor start fails so
  int startError = 0;                               // with this errno (kSystem)

  void SetList(std::string_view bytes) { list.assign(bytes.begin(), bytes.end()); }
};

class FakeCallUpServices : public CallUpServices {
 public:
  explicit FakeCallUpServices(std::shared_ptr<CallUpLog> log) : log_(std::move(log)) {}
  std::vector<unsigned char> ReadList(const std::string& listPath) override {
    ++log_->reads;
    log_->listPaths.push_back(listPath);
    if (log_->onRead) log_->onRead(log_->reads);
    if (log_->failWith) throw DosIoError(DosError{*log_->failWith});
    return log_->list;
  }
  std::optional<std::string> FindFile(const std::string& dosName) override { return "/host/" + dosName; }
  StartResult PlanStart(const std::string& editor, const std::string& dosPath, const std::string&) override {
    StartResult plan;
    plan.command.argv = {editor, dosPath};
    return plan;
  }
  // A start that fails does so as the system's start of a missing program would.
  StartOutcome Start(const StartResult& plan) override {
    log_->starts.push_back(plan.command.argv);
    if (log_->startFailure != StartFailure::kNone) return {log_->startFailure, log_->startError};
    return {};
  }

 private:
  std::shared_ptr<CallUpLog> log_;
};

}  // namespace ravelko::testing
