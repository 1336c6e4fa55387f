// The editor field of ravelko-scan --editor: what a call-up does with one candidate, the start
// written as a shell command for a person to read (never run by us), or "-" and why nothing starts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "callup/call_up_plan.h"
#include "platform/start/start_command.h"

namespace ravelko {

// One word as a POSIX shell would need it: unchanged when it holds only characters no shell treats
// specially, else in single quotes. Control characters are shown as every printed line shows them
// (text/control_picture.h), so that a field stays on one line and sends a terminal nothing.
std::string ShellQuoted(std::string_view word);

// The command as "NAME=value ... program arguments..." with every part shell-quoted.
std::string CommandField(const StartCommand& command);

// Why a candidate is not started, for a person reading a terminal (UTF-8): "same as the path
// before", "no such file", "not a send-text name after the cut", or the start failure's text.
// Empty for kStart.
std::string PassedOverText(const PlannedStart& planned);

// The planned start's command, or "- reason" when the candidate is passed over.
std::string EditorField(const PlannedStart& planned);

// The field of a file that an editor taking all files (%F) gets in the start shown above it.
inline constexpr std::string_view kSameStartAsAbove = "+ same start as above";

// The editor field of every line, in the list's order. An editor that takes all files (%F) gets
// them in one start (JoinStarts), as the call-up makes it: that start stands on the line of its
// first file and the lines of the others say kSameStartAsAbove. The start is whole only when the
// list has ended, so from its first file on the lines are held until Finish; every other line is
// ready at once.
class EditorFieldColumn {
 public:
  // One candidate's line: `fields` (the fields before the editor field), a tab, the editor field
  // and a newline; appended to `ready` when it can be printed now.
  void Add(std::string_view fields, const PlannedStart& planned, std::string& ready);
  // Appends the lines held, with the joined start in its place.
  void Finish(std::string& ready);

 private:
  std::vector<StartResult> together_;  // the planned starts that are joined into one
  std::string held_;                   // the lines from the first of them on
  std::size_t joinedAt_ = 0;           // where in held_ the joined start goes
};

}  // namespace ravelko
