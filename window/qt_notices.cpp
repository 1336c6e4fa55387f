/*
 * Puts a filter in front of Qt's message handler: a message that IsQtNoticeToDrop matches ends
 * here, and others pass unchanged to the handler installed before.
 */
#include "window/qt_notices.h"

#include <QString>
#include <QtGlobal>
#include <string_view>

#include "window/rules/qt_notice_rules.h"

namespace ravelko {
namespace {

QtMessageHandler previousHandler = nullptr;

QtMessageLevel LevelOf(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return QtMessageLevel::kDebug;
    case QtWarningMsg:
      return QtMessageLevel::kWarning;
    case QtCriticalMsg:
      return QtMessageLevel::kCritical;
    case QtFatalMsg:
      return QtMessageLevel::kFatal;
    case QtInfoMsg:
      break;
  }
  return QtMessageLevel::kInfo;
}

void DropEnvironmentNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // The category pointer may be null, and a string_view must not be built from null.
  const std::string_view category = context.category != nullptr ? context.category : "default";
  if (IsQtNoticeToDrop(LevelOf(type), category, message.toStdString())) return;
  previousHandler(type, context, message);
}

}  // namespace

void KeepQtEnvironmentNoticesOffStandardError() {
  // Install once: a second call would make the filter its own predecessor.
  previousHandler = qInstallMessageHandler(DropEnvironmentNotices);  // Qt's own when none was set
}

}  // namespace ravelko
