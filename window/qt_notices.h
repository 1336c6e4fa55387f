// Keeps the Qt notices of window/rules/qt_notice_rules.h off standard error; every other message
// goes on to the handler that was there before (Qt's own).
#pragma once

namespace ravelko {

// Call before the QApplication is made: Qt gives the notice while it starts.
void KeepQtEnvironmentNoticesOffStandardError();

}  // namespace ravelko
