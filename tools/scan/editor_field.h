// The editor field of ravelko-scan --editor: what a call-up does with one candidate, the start
// written as a shell command for a person to read (never run by us), or "-" and why nothing starts.
#pragma once

#include <string>
#include <string_view>

#include "callup/call_up_plan.h"
#include "platform/start/start_command.h"

namespace ravelko {

// One word as a POSIX shell would need it: unchanged when it holds only characters no shell treats
// specially, else in single quotes. Control characters are shown as every printed line shows them
// (callup/control_picture.h), so that a field stays on one line and sends a terminal nothing.
std::string ShellQuoted(std::string_view word);

// The command as "NAME=value ... program arguments..." with every part shell-quoted.
std::string CommandField(const StartCommand& command);

// Why a candidate is not started, for a person reading a terminal (UTF-8): "same as the path
// before", "no such file", "not a send-text name after the cut", or the start failure's text.
// Empty for kStart.
std::string PassedOverText(const PlannedStart& planned);

// The planned start's command, or "- reason" when the candidate is passed over.
std::string EditorField(const PlannedStart& planned);

}  // namespace ravelko
