// What a call-up does with each candidate of a list: start the editor (the program and its
// arguments), or pass it over and why. The call-up carries this plan out and ravelko-scan --editor
// prints it, so the tool shows what a call-up does and not a guess beside it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "callup/call_up.h"
#include "callup/todo_scanner.h"

namespace ravelko {

enum class PlanStep {
  kStart,            // the editor starts on it: plan.command
  kNotSendTextName,  // cut at a zero byte or at 255 bytes to a name without .STX or .TXT
  kSameAsBefore,     // the name started (or tried) just before
  kNoSuchFile,       // no ordinary file of that name
  kCannotStart,      // the editor cannot be started on it: plan.failure
};

struct PlannedStart {
  std::string_view path;  // the candidate's path as the list has it (a view of the list)
  std::size_t dotPosition = 0;
  std::string_view name;                // the name the system sees: the path up to a zero byte
  std::optional<std::string> hostPath;  // the file the existence test found (kStart, kCannotStart)
  PlanStep step = PlanStep::kNoSuchFile;
  StartResult plan;  // the command of kStart; the failure of kCannotStart
};

// The plan, one candidate after another in the list's order: each answer depends on the ones
// before (the repeat rule), so feed it every candidate of one scan. The existence test and the
// program's plan come from `services`; nothing is started.
class CallUpPlanner {
 public:
  // editor: the editor text as the edit box holds it (code page 932); it ends at a zero byte, as
  // the system saw it. Neither it nor a path is cut to the old 255-byte command line: a cut path
  // would open another file, a cut editor would let a path's length pick the program.
  CallUpPlanner(std::string_view editor, CallUpServices& services);
  PlannedStart Next(const TodoCandidate& candidate);

 private:
  std::string editor_;
  CallUpServices& services_;
  std::string lastStarted_;  // a start that fails counts as started: its repeat is not tried
};

// The one start of an editor that takes all files (%F): the first plan's command with the other
// plans' files after its own, in their order. `plans` is not empty; each takes all files.
StartResult JoinStarts(std::span<const StartResult> plans);

// The whole plan of a list's bytes.
std::vector<PlannedStart> PlanCallUp(std::span<const unsigned char> list, bool includeHeld,
                                     std::string_view editor, CallUpServices& services);

}  // namespace ravelko
