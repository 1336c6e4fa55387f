// Which of Qt's messages are kept off standard error: only the notice of an unset XDG_RUNTIME_DIR.
#include "window/rules/qt_notice_rules.h"

#include <gtest/gtest.h>

namespace ravelko {
namespace {

TEST(QtNoticeRulesTest, OnlyTheNoticeOfAnUnsetRuntimeFolderIsDropped) {
  struct Case {
    QtMessageLevel level;
    const char* category;
    const char* message;
    bool dropped;
  };
  const Case cases[] = {
      {QtMessageLevel::kWarning, "default",
       "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-me'", true},
      // Something wrong with the folder Qt takes is news: another user's, or open to others.
      {QtMessageLevel::kWarning, "default",
       "QStandardPaths: wrong ownership on runtime directory /tmp/runtime-me, 0 instead of 1000", false},
      {QtMessageLevel::kWarning, "default",
       "QStandardPaths: wrong permissions on runtime directory /tmp/runtime-me, 0755 instead of 0700", false},
      {QtMessageLevel::kCritical, "default",
       "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'", false},
      {QtMessageLevel::kWarning, "qt.qpa.xcb",
       "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'", false},
      {QtMessageLevel::kWarning, "default",
       "quoted: QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ''", false},
      {QtMessageLevel::kWarning, "default", "qt.qpa.xcb: could not connect to display", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsQtNoticeToDrop(c.level, c.category, c.message), c.dropped) << c.category << ": " << c.message;
}

}  // namespace
}  // namespace ravelko
