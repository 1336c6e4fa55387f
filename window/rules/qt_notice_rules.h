// Which of Qt's own messages stay off standard error: a notice about the environment the program
// was started in, which the user neither chose nor needs to act on (cron sets no XDG_RUNTIME_DIR,
// and Qt then makes a runtime folder of its own in /tmp, as it should), would otherwise reach the
// user on every good run, as mail from cron. Warnings about something wrong stay.
#pragma once

#include <string_view>

namespace ravelko {

// Qt's message types, in Qt's order.
enum class QtMessageLevel { kDebug, kWarning, kCritical, kFatal, kInfo };

// True for a message of Qt's that is dropped: only the notice that XDG_RUNTIME_DIR is unset and a
// folder in /tmp is taken instead. Qt's complaints about that folder (another user's, or open to
// others) are kept.
bool IsQtNoticeToDrop(QtMessageLevel level, std::string_view category, std::string_view message);

}  // namespace ravelko
