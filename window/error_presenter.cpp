#include "window/error_presenter.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QSpacerItem>
#include <QString>
#include <iostream>

#include "platform/common/cp932_convert.h"
#include "text/control_picture.h"
#include "window/fixed_frame.h"
#include "window/qt_text.h"
#include "window/rules/window_rules.h"

namespace ravelko {

// Window managers cut a caption that does not fit beside their title-bar buttons, and a short error
// text makes a narrow box. The box is kept wide enough for the caption in a bold face of its own font
// with room on each side for an icon or three buttons, each about a line high.
static void KeepCaptionWhole(QMessageBox& box) {
  QFont bold = box.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  constexpr int kTitleBarItemsEachSide = 4;
  const int width =
      metrics.horizontalAdvance(box.windowTitle()) + 2 * kTitleBarItemsEachSide * metrics.height();
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

void MessageBoxErrorPresenter::ShowError(const std::string& textCp932, const std::string& captionCp932) {
  QMessageBox box(QMessageBox::Critical, FromCp932(ErrorBoxCaption(captionCp932)),
                  FromCp932(ErrorBoxText(textCp932)), QMessageBox::Ok, parent_);
  KeepCaptionWhole(box);
  MarkFixedDialogFrame(&box);
  // Ctrl+C copies the caption and the text, as the system's own message box does on Windows, so an
  // error can be pasted into a report.
  auto* copy = new QShortcut(QKeySequence::Copy, &box);
  QObject::connect(copy, &QShortcut::activated, &box, [&box] {
    QGuiApplication::clipboard()->setText(box.windowTitle() + QLatin1Char('\n') + box.text());
  });
  box.exec();
}

void StandardErrorPresenter::ShowError(const std::string& textCp932, const std::string&) {
  std::cerr << ShownText(cp932::ToUtf8(ErrorBoxText(textCp932))) << '\n' << std::flush;
}

}  // namespace ravelko
