/*
 * Turns scanned candidates into planned starts, launching nothing. Each candidate meets the checks
 * in turn (usable name, repeat, existing file, the services' plan), and the first to fail sets the
 * step. Results hold views of the list's bytes, so the list must outlive them. Joining works
 * afterwards, on finished plans alone.
 */
#include "callup/call_up_plan.h"

#include "callup/send_text_name.h"
#include "text/short_text.h"

namespace ravelko {

CallUpPlanner::CallUpPlanner(std::string_view editor, CallUpServices& services)
    : editor_(UpToZero(editor)), services_(services) {}

PlannedStart CallUpPlanner::Next(const TodoCandidate& candidate) {
  PlannedStart planned;
  planned.path = candidate.path;
  planned.dotPosition = candidate.dotPosition;
  // The name as the system sees it decides everything after the scan: whether it is still a
  // send-text file, whether it was just started, and whether it exists.
  const std::optional<std::string_view> name = NameToStart(candidate.path);
  if (!name) {
    planned.step = PlanStep::kNotSendTextName;
    return planned;
  }
  planned.name = *name;
  if (*name == lastStarted_) {
    planned.step = PlanStep::kSameAsBefore;
    return planned;
  }
  const std::string systemPath(*name);
  planned.hostPath = services_.FindFile(systemPath);
  if (!planned.hostPath) {
    planned.step = PlanStep::kNoSuchFile;
    return planned;
  }
  planned.plan = services_.PlanStart(editor_, systemPath, *planned.hostPath);
  planned.step = planned.plan.failure == StartFailure::kNone ? PlanStep::kStart : PlanStep::kCannotStart;
  // Reached only when the file exists, so a missing name does not interrupt a repeat: in A,
  // missing B, A, the second A is still passed over.
  lastStarted_ = systemPath;
  return planned;
}

StartResult JoinStarts(std::span<const StartResult> plans) {
  StartResult joined = plans.front();
  std::vector<std::string>& argv = joined.command.argv;
  // Each file lands just behind the previous one: with argv {ed, f1, -x} and fileIndex 1, f2 goes
  // to 2 and f3 to 3, keeping -x last.
  for (std::size_t i = 1; i < plans.size(); ++i)
    argv.insert(argv.begin() + static_cast<std::ptrdiff_t>(joined.fileIndex + i),
                plans[i].command.argv[plans[i].fileIndex]);
  return joined;
}

std::vector<PlannedStart> PlanCallUp(std::span<const unsigned char> list, bool includeHeld,
                                     std::string_view editor, CallUpServices& services) {
  CallUpPlanner planner(editor, services);
  std::vector<PlannedStart> plan;
  for (const TodoCandidate& candidate : ScanTodoList(list, includeHeld))
    plan.push_back(planner.Next(candidate));
  return plan;
}

}  // namespace ravelko
