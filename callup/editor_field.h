// The editor field of ravelko-scan --editor: what a call-up would start for one file, written as a
// shell command for a person to read (never run by us), or "-" and why nothing would start.
#pragma once

#include <string>
#include <string_view>

#include "platform/program_start.h"

namespace ravelko {

// One word as a POSIX shell would need it: unchanged when it holds only characters no shell treats
// specially, else in single quotes. Control bytes are shown as Unicode control pictures, so that a
// field stays on one line.
std::string ShellQuoted(std::string_view word);

// The planned start as "NAME=value ... program arguments..." with every part shell-quoted, or
// "- reason" when nothing would start.
std::string EditorField(const StartResult& plan);

}  // namespace ravelko
