// The standard error box: the error's text followed by "。", the application title (cut to 63 bytes)
// as its caption, a stop icon and one OK button. The window and the event loop go on after it.
#pragma once

#include <string>

class QWidget;

namespace ravelko {

class ErrorPresenter {
 public:
  virtual ~ErrorPresenter() = default;
  // textCp932: the error's own text, without the closing "。"; captionCp932: the application title.
  // Each presenter applies ErrorBoxText / ErrorBoxCaption (window/rules/window_rules.h) itself.
  virtual void ShowError(const std::string& textCp932, const std::string& captionCp932) = 0;
};

// A modal QMessageBox (Critical icon, one OK button) over the given parent window.
class MessageBoxErrorPresenter : public ErrorPresenter {
 public:
  explicit MessageBoxErrorPresenter(QWidget* parent = nullptr) : parent_(parent) {}
  void ShowError(const std::string& textCp932, const std::string& captionCp932) override;

 private:
  QWidget* parent_;
};

// For the offscreen platform, where nobody sees a box: the text (UTF-8) + "。" and a newline on
// standard error.
class StandardErrorPresenter : public ErrorPresenter {
 public:
  void ShowError(const std::string& textCp932, const std::string& captionCp932) override;
};

}  // namespace ravelko
