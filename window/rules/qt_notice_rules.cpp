/*
 * Level, category and the message's beginning must all match; the folder named after it may vary.
 */
#include "window/rules/qt_notice_rules.h"

namespace ravelko {

bool IsQtNoticeToDrop(QtMessageLevel level, std::string_view category, std::string_view message) {
  return level == QtMessageLevel::kWarning && category == "default" &&
         message.starts_with("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ");
}

}  // namespace ravelko
