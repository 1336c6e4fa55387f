// The launcher's one window: the log directory and the editor with a browse button each, the two
// options and the call-up button. Library target: ravelko_window (link it; it brings Qt6::Widgets,
// ravelko_callup and ravelko_settings along).
//
// Life of the window: the constructor runs FormCreate (settings in, layout). Show it and run the
// event loop; the first activation runs FormActivate (with "/a" one call-up, then with the automatic
// exit the window closes). A close runs FormClose: the settings are written; a failed write shows
// the error and abandons the close; otherwise the window is released (WA_DeleteOnClose) and, being
// the last window, the program's event loop ends. Allocate it with new and watch it with QPointer.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "window/form_context.h"
#include "window/model/form_model.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace ravelko {

struct BrowseSettings;
class DirectInputEdit;
class ErrorPresenter;
class FileChooser;

// A QDialog for the default-button behaviour (Enter presses Button3, or the focused push button);
// Esc does not close it.
class TForm1 : public QDialog {
 public:
  explicit TForm1(FormContext context, QWidget* parent = nullptr);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The controls, in the form's order. Owned by the window.
  QPushButton* Button1 = nullptr;      // "参照(&R)": browse for the log directory
  QPushButton* Button2 = nullptr;      // "参照(&F)": browse for the editor
  QCheckBox* CheckBox1 = nullptr;      // "保留中のﾌｧｲﾙも含む(&I)": include held entries
  QCheckBox* CheckBox2 = nullptr;      // "自動的に終了する(&X)": close after a call-up
  DirectInputEdit* Edit1 = nullptr;    // the log directory
  DirectInputEdit* Edit2 = nullptr;    // the editor
  QLabel* Label1 = nullptr;            // "ﾛｸﾞﾃﾞｨﾚｸﾄﾘ(&L):", buddy Edit1
  QLabel* Label2 = nullptr;            // "ｴﾃﾞｨﾀ(&E):", buddy Edit2
  FileChooser* OpenDialog1 = nullptr;  // the browse dialog
  QPushButton* Button3 = nullptr;      // "呼び出し(&S)": the call-up, the default button
  QLabel* Label0 = nullptr;            // hidden "W": the layout's measuring cell

  // The handlers.
  void Button1Click();
  void Button2Click();
  void Button3Click();
  // Runs on every activation of the window.
  void FormActivate();
  // Run by the constructor.
  void FormCreate();
  // Makes the window's first showing on the screen (its first exposure) run FormActivate, for the
  // platforms that never activate a new window by themselves. Call after show().
  void ActivateOnFirstExposure();
  // Writes the settings. True when all were written and the window is to be released; false when a
  // write failed (error shown, close abandoned).
  bool FormClose();

  // Sizes and places the controls and the client area from the window font's "W" cell.
  void LayoutByCell();

  // How the last handlers ended (read by the tests).
  bool lastCallUpFailed() const noexcept { return lastCallUpFailed_; }  // last Button3Click raised
  bool closeAbandoned() const noexcept { return closeAbandoned_; }      // last FormClose failed
  bool released() const noexcept { return released_; }  // FormClose succeeded; deletion pending
  bool firstActivationPending() const noexcept { return firstActivation_; }

  // What the controls hold, and filling them: the position, the texts, the options, the font.
  FormValues Values() const;
  void SetValues(const FormValues& form);

  // Texts of the edit boxes as the core sees them: cp932, at most 255 bytes.
  std::string Edit1Text() const;
  std::string Edit2Text() const;
  void SetEdit1Text(std::string_view cp932);
  void SetEdit2Text(std::string_view cp932);

  // The window font's height as the old font kept it (negative: character height, positive: cell
  // height, pixels) and its size in points as the font reports it back.
  int fontHeight() const noexcept { return fontHeight_; }
  int fontSizePoints() const;

  // The outer size used for centring: the design client size plus our stand-in's frame.
  static QSize DesignOuterSize();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class HandlerScope;
  void CreateControls();
  void AutoSizeLabel(QLabel* label);
  void FitEditHeight(DirectInputEdit* edit);
  void ReleaseWhenIdle();
  // What the browse dialog gave: the chosen file's host path and DOS name.
  struct ChosenFile {
    std::string hostPath;
    std::string dosName;
  };
  // Shows the browse dialog as the dialog component sets it up.
  std::optional<ChosenFile> Browse(const BrowseSettings& settings);
  // A browse command: shows the dialog and on OK writes the new text into an edit box: the log
  // directory (the chosen file's folder) or the editor (the chosen file). The text names what was
  // chosen when it is read back: the host path where the DOS name would name another entry.
  enum class BrowseFor { kLogDirectory, kEditor };
  void BrowseInto(const BrowseSettings& browse, BrowseFor what, void (TForm1::*setText)(std::string_view));
  void ApplyWindowFont(int height);
  void ApplyOwnFont(int height);
  // The stored font size, or the nearest one whose laid-out window the window system can show.
  std::int16_t ShowableFontSize(std::int16_t stored) const;
  void ShowError(const std::string& textCp932);
  QSize ScreenSize() const;

  FormContext context_;
  std::unique_ptr<ErrorPresenter> ownErrorPresenter_;
  std::unique_ptr<FileChooser> ownFileChooser_;
  ErrorPresenter* errorPresenter_ = nullptr;
  int fontHeight_ = -14;
  std::string winePrefix_;  // the prefix the settings keep, as creation found it (cp932)
  QPoint createdAt_;        // the edges SetValues gave the window (at its creation), in screen pixels
  bool firstActivation_ = false;
  bool lastCallUpFailed_ = false;
  bool closeAbandoned_ = false;
  bool released_ = false;
  // Handlers running now (nested through the event handling of a call-up or a modal box). The
  // window is deleted only once none runs, so no handler and no Qt frame below one ever finds it
  // gone; a handler that follows a close stops because released_ is set.
  int handlerDepth_ = 0;
  bool releasePending_ = false;
};

// The application title (cp932) as FormCreate set it: the caption of every error box.
const std::string& ApplicationTitle();

// The one window of the program (set by the constructor; null once the window is deleted).
extern QPointer<TForm1> Form1;

}  // namespace ravelko
