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
  // An editor that takes all files (%F) gets them in one start after the scan.
  std::vector<StartResult> together;
  std::vector<std::string> togetherNames;
  for (const TodoCandidate& candidate : ScanTodoList(list, includeHeld)) {
    const PlannedStart planned = planner.Next(candidate);
    StartOutcome outcome;
    if (planned.step == PlanStep::kStart && planned.plan.takesAllFiles) {
      together.push_back(planned.plan);
      togetherNames.emplace_back(planned.name);
      continue;
    }
    if (planned.step == PlanStep::kStart) {
      outcome = services.Start(planned.plan);
    } else if (planned.step == PlanStep::kCannotStart) {
      outcome = {planned.plan.failure, planned.plan.error};
    } else {
      continue;
    }
    if (outcome.started()) {
      ++report.started;
    } else {
      report.failedStarts.push_back({std::string(planned.name), outcome.failure, outcome.error});
    }
  }
  if (together.empty()) return report;
  const StartOutcome outcome = services.Start(JoinStarts(together));
  if (outcome.started()) {
    report.started += together.size();
  } else {
    for (const std::string& name : togetherNames)
      report.failedStarts.push_back({name, outcome.failure, outcome.error});
  }
  return report;
}

}  // namespace ravelko
