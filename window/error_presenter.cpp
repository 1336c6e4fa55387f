#include "window/error_presenter.h"

#include <QMessageBox>
#include <QString>
#include <iostream>

#include "platform/cp932.h"
#include "window/rules/window_rules.h"

namespace ravelko {

static QString FromCp932(const std::string& text) {
  return QString::fromStdString(cp932::ToUtf8(text));
}

void MessageBoxErrorPresenter::ShowError(const std::string& textCp932, const std::string& captionCp932) {
  QMessageBox box(QMessageBox::Critical, FromCp932(ErrorBoxCaption(captionCp932)),
                  FromCp932(ErrorBoxText(textCp932)), QMessageBox::Ok, parent_);
  box.exec();
}

void StandardErrorPresenter::ShowError(const std::string& textCp932, const std::string&) {
  std::cerr << cp932::ToUtf8(ErrorBoxText(textCp932)) << '\n' << std::flush;
}

}  // namespace ravelko
