#include "callup/call_up.h"

#include "callup/call_up_plan.h"
#include "callup/todo_scanner.h"
#include "text/cp932_bytes.h"
#include "text/host_path.h"
#include "text/short_text.h"

namespace ravelko {

std::string ListPath(std::string_view logDirectory) {
  // A host path names host folders, whose separator is '/' (a '\\' there is part of a name).
  if (IsHostPath(logDirectory))
    return JoinShort(logDirectory, logDirectory.ends_with('/') ? "todolst2.dat" : "/todolst2.dat");
  // The last character decides: the trail byte 0x5C of 表, ソ or 能 ends a name, not a folder.
  const bool endsWithBackslash = cp932::EndsWithBackslashChar(logDirectory);
  return JoinShort(logDirectory, endsWithBackslash ? "todolst2.dat" : "\\todolst2.dat");
}

CallUpReport CallUp(std::string_view logDirectory, std::string_view editor, bool includeHeld,
                    CallUpServices& services) {
  const std::vector<unsigned char> list = services.ReadList(ListPath(logDirectory));
  CallUpReport report;
  CallUpPlanner planner(editor, services);
  // The plan first, then its starts in one batch: the plan does not depend on how a start went.
  struct Step {
    std::string_view name;  // a view of the list
    StartOutcome cannotStart;
    bool starts = false;
  };
  std::vector<Step> steps;
  std::vector<StartResult> plans;
  // An editor that takes all files (%F) gets them in one start, the batch's last.
  std::vector<StartResult> together;
  std::vector<std::string_view> togetherNames;
  for (const TodoCandidate& candidate : ScanTodoList(list, includeHeld)) {
    PlannedStart planned = planner.Next(candidate);
    if (planned.step == PlanStep::kStart && planned.plan.takesAllFiles) {
      together.push_back(std::move(planned.plan));
      togetherNames.push_back(planned.name);
    } else if (planned.step == PlanStep::kStart) {
      steps.push_back({planned.name, {}, true});
      plans.push_back(std::move(planned.plan));
    } else if (planned.step == PlanStep::kCannotStart) {
      steps.push_back({planned.name, static_cast<const StartOutcome&>(planned.plan), false});
    }
  }
  if (!together.empty()) plans.push_back(JoinStarts(together));
  const std::vector<StartOutcome> started =
      plans.empty() ? std::vector<StartOutcome>{} : services.StartAll(plans);
  std::size_t next = 0;
  const auto nextOutcome = [&] {
    return next < started.size() ? started[next++] : StartOutcome{StartFailure::kSystem, 0};
  };
  for (const Step& step : steps) {
    const StartOutcome outcome = step.starts ? nextOutcome() : step.cannotStart;
    if (outcome.started()) {
      ++report.started;
    } else {
      report.failedStarts.push_back({std::string(step.name), outcome.failure, outcome.error});
    }
  }
  if (together.empty()) return report;
  const StartOutcome outcome = nextOutcome();
  if (outcome.started()) {
    report.started += together.size();
  } else {
    for (const std::string_view name : togetherNames)
      report.failedStarts.push_back({std::string(name), outcome.failure, outcome.error});
  }
  return report;
}

}  // namespace ravelko
