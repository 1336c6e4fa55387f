// Why an editor start failed, and the words for it: one table, in English for a terminal and in
// Japanese for the window's error box.
#pragma once

#include <string>

#include "platform/start/start_command.h"

namespace ravelko {

// Why a start failed, for a person reading a terminal (UTF-8): "program not found", ...; for
// kSystem the system's own text for `error`.
std::string StartFailureText(StartFailure failure, int error);

// The same reason in Japanese for the error box (code page 932): "プログラムが見つかりません", ...;
// for kSystem a Japanese text of the common errnos, else the system's own text.
std::string StartFailureTextJapanese(StartFailure failure, int error);

}  // namespace ravelko
