#include "window/form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <filesystem>
#include <system_error>

#include "callup/call_up.h"
#include "platform/common/cp932_convert.h"
#include "platform/names/dos_names.h"
#include "settings/ravelko_settings.h"
#include "settings/settings_store.h"
#include "text/editor_words.h"
#include "text/host_path.h"
#include "text/short_text.h"
#include "window/check_box_style.h"
#include "window/direct_input_edit.h"
#include "window/error_presenter.h"
#include "window/file_chooser.h"
#include "window/fixed_frame.h"
#include "window/fonts.h"
#include "window/model/form_model.h"
#include "window/qt_text.h"
#include "window/rules/browse_rules.h"
#include "window/rules/layout_by_cell.h"
#include "window/rules/showable_font_size.h"
#include "window/rules/window_rules.h"

namespace ravelko {

QPointer<TForm1> Form1;

namespace {

std::string& StoredApplicationTitle() {
  static std::string title;
  return title;
}

// The design client area and the frame our stand-in gives a fixed dialog frame: 4 pixels on each
// side (the old SM_CXDLGFRAME / SM_CYDLGFRAME) and an 18-pixel caption bar above the client area.
constexpr int kDesignClientWidth = 389;
constexpr int kDesignClientHeight = 101;
constexpr int kDialogFrame = 4;
constexpr int kCaptionHeight = 18;
constexpr QPoint kDesignPosition{0, 1};

constexpr int kWindowFontHeight = -14;  // character height 14 pixels
constexpr int kOwnFontHeight = -13;     // the controls with a font of their own

Bounds16 BoundsOf(const QWidget* widget) {
  const QRect r = widget->geometry();
  return {static_cast<std::int16_t>(r.left()), static_cast<std::int16_t>(r.top()),
          static_cast<std::int16_t>(r.width()), static_cast<std::int16_t>(r.height())};
}

void Place(QWidget* widget, const Bounds16& bounds) {
  widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

}  // namespace

const std::string& ApplicationTitle() {
  return StoredApplicationTitle();
}

// Counts a running handler; the last one to end carries out a release the window asked for.
class HandlerScope {
 public:
  explicit HandlerScope(TForm1& form) : form_(&form) { ++form.handlerDepth_; }
  ~HandlerScope() {
    if (!form_) return;
    if (--form_->handlerDepth_ == 0 && form_->releasePending_) form_->deleteLater();
  }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  QPointer<TForm1> form_;
};

TForm1::TForm1(FormContext context, QWidget* parent) : QDialog(parent), context_(std::move(context)) {
  Form1 = this;
  // A fixed dialog frame: caption and close box, no minimise or maximise box, no sizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);
  // The window's caption and the application title (FormCreate) differ on purpose, as they did in
  // the old program: " for Bolvane" here, "forＢolvane" with a full-width Ｂ and no blank there, which
  // is what the error boxes show as their caption. Neither is a typo to be made like the other.
  setWindowTitle(QStringLiteral("送信ﾃｷｽﾄﾗﾝﾁｬ for Bolvane"));
  RegisterFontSubstitutions();

  if (context_.errorPresenter != nullptr) {
    errorPresenter_ = context_.errorPresenter;
  } else {
    ownErrorPresenter_ = std::make_unique<MessageBoxErrorPresenter>(this);
    errorPresenter_ = ownErrorPresenter_.get();
  }
  if (context_.fileChooser != nullptr) {
    OpenDialog1 = context_.fileChooser;
  } else {
    ownFileChooser_ =
        std::make_unique<QtFileChooser>([this] { return ScreenSize(); }, context_.driveMap, this);
    OpenDialog1 = ownFileChooser_.get();
  }

  CreateControls();
  FormCreate();
  MarkFixedDialogFrame(this);
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  ApplyWindowFont(kWindowFontHeight);
  const QFont ownFont = FormFontForHeight(kOwnFontHeight);

  Button1 = new QPushButton(QStringLiteral("参照(&R)"), this);
  Button2 = new QPushButton(QStringLiteral("参照(&F)"), this);
  CheckBox1 = new QCheckBox(QStringLiteral("保留中のﾌｧｲﾙも含む(&I)"), this);
  CheckBox2 = new QCheckBox(QStringLiteral("自動的に終了する(&X)"), this);
  Edit1 = new DirectInputEdit(this);
  Edit2 = new DirectInputEdit(this);
  Label1 = new QLabel(QStringLiteral("ﾛｸﾞﾃﾞｨﾚｸﾄﾘ(&L):"), this);
  Label2 = new QLabel(QStringLiteral("ｴﾃﾞｨﾀ(&E):"), this);
  Button3 = new QPushButton(QStringLiteral("呼び出し(&S)"), this);
  Label0 = new QLabel(QStringLiteral("W"), this);
  // Made after the controls so that, as a child of the window, it goes after them.
  auto* checkBoxStyle = new CheckBoxStyle();
  checkBoxStyle->setParent(this);
  CheckBox1->setStyle(checkBoxStyle);
  CheckBox2->setStyle(checkBoxStyle);

  // The window's colour is the button face; the controls with their own font draw in the
  // button-text colour.
  QPalette windowPalette = palette();
  windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Button));
  setPalette(windowPalette);
  setAutoFillBackground(true);
  for (QWidget* own : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2)}) {
    QPalette ownPalette = own->palette();
    ownPalette.setColor(QPalette::WindowText, ownPalette.color(QPalette::ButtonText));
    own->setPalette(ownPalette);
    own->setFont(ownFont);
  }

  // Design bounds; the layout moves and sizes all visible controls.
  Label1->setGeometry(10, 9, 98, 13);
  Label2->setGeometry(10, 33, 63, 13);
  Label0->setGeometry(44, 145, 7, 14);
  Edit1->setGeometry(111, 5, 193, 21);
  Edit2->setGeometry(73, 30, 231, 20);
  Button1->setGeometry(310, 5, 70, 21);
  Button2->setGeometry(310, 30, 70, 21);
  CheckBox1->setGeometry(10, 61, 974, 13);
  CheckBox2->setGeometry(10, 77, 974, 13);
  Button3->setGeometry(205, 55, 175, 39);
  setFixedSize(kDesignClientWidth, kDesignClientHeight);
  move(kDesignPosition);

  for (QLabel* label : {Label1, Label2, Label0}) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    AutoSizeLabel(label);
  }
  Label0->hide();
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  FitEditHeight(Edit1);
  FitEditHeight(Edit2);

  for (QPushButton* button : {Button1, Button2, Button3}) button->setAutoDefault(true);
  Button3->setDefault(true);

  setTabOrder(Button3, Edit1);
  setTabOrder(Edit1, Button1);
  setTabOrder(Button1, Edit2);
  setTabOrder(Edit2, Button2);
  setTabOrder(Button2, CheckBox1);
  setTabOrder(CheckBox1, CheckBox2);
  Button3->setFocus(Qt::OtherFocusReason);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TForm1::AutoSizeLabel(QLabel* label) {
  label->resize(AutoSizeLabelExtent(label->font(), label->text()));
}

void TForm1::FitEditHeight(DirectInputEdit* edit) {
  edit->resize(edit->width(), EditBoxHeight(FontCellHeight(edit->font())));
}

void TForm1::ApplyWindowFont(int height) {
  fontHeight_ = height;
  setFont(FormFontForHeight(height));
  // Controls on the window's font follow it: the "W" label and the edit boxes size themselves.
  if (Label0 != nullptr) AutoSizeLabel(Label0);
  if (Edit1 != nullptr) FitEditHeight(Edit1);
  if (Edit2 != nullptr) FitEditHeight(Edit2);
}

void TForm1::ApplyOwnFont(int height) {
  const QFont font = FormFontForHeight(height);
  Label1->setFont(font);
  AutoSizeLabel(Label1);
  Label2->setFont(font);
  AutoSizeLabel(Label2);
  CheckBox1->setFont(font);
  CheckBox2->setFont(font);
}

std::int16_t TForm1::ShowableFontSize(std::int16_t stored) const {
  const ClientLimit limit =
      LargestClientArea(devicePixelRatioF(), 2 * kDialogFrame, kCaptionHeight + 2 * kDialogFrame);
  // What ApplyWindowFont and ApplyOwnFont would make of the controls, without touching them.
  const auto shows = [&](std::int16_t points) {
    const std::int16_t height = FontHeightFromPoints(points);
    const QFont window = FormFontForHeight(height);
    const QFont own = FormFontForHeight(FontHeightFromPoints(FontPointsFromHeight(height)));
    const QSize cell = AutoSizeLabelExtent(window, Label0->text());
    const QSize label1 = AutoSizeLabelExtent(own, Label1->text());
    const QSize label2 = AutoSizeLabelExtent(own, Label2->text());
    const int edit = EditBoxHeight(FontCellHeight(window));
    return LayoutShows({cell.width(), cell.height(), edit, edit, label1.width(), label1.height(),
                        label2.width(), label2.height()},
                       limit);
  };
  return NearestShowableFontSize(
      stored, static_cast<std::int16_t>(settings::DefaultOf(&RavelkoSettings::fontSize)), shows);
}

int TForm1::fontSizePoints() const {
  return FontPointsFromHeight(static_cast<std::int16_t>(fontHeight_));
}

QSize TForm1::DesignOuterSize() {
  return {kDesignClientWidth + 2 * kDialogFrame, kDesignClientHeight + kCaptionHeight + 2 * kDialogFrame};
}

QSize TForm1::ScreenSize() const {
  if (context_.screenSize) return context_.screenSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->size();
  return {640, 480};
}

std::string TForm1::Edit1Text() const {
  return CutShort(EditTextToCp932(Edit1->text()));
}
std::string TForm1::Edit2Text() const {
  return CutShort(EditTextToCp932(Edit2->text()));
}

void TForm1::SetEdit1Text(std::string_view cp932) {
  Edit1->setText(EditTextFromCp932(CutShort(cp932)));
  Edit1->setCursorPosition(0);
}

void TForm1::SetEdit2Text(std::string_view cp932) {
  Edit2->setText(EditTextFromCp932(CutShort(cp932)));
  Edit2->setCursorPosition(0);
}

void TForm1::ShowError(const std::string& textCp932) {
  errorPresenter_->ShowError(textCp932, ApplicationTitle());
}

void TForm1::FormCreate() {
  HandlerScope scope(*this);
  // Not the window's caption: see the constructor. The error boxes take this text as their caption.
  StoredApplicationTitle() = cp932::Literal("送信ﾃｷｽﾄﾗﾝﾁｬ forＢolvane");
  firstActivation_ = true;
  const RavelkoSettings stored = LoadRavelkoSettings(
      SettingsStore(context_.settings.hostPath, context_.settings.dosName, context_.settings.folder));
  // The stored edges and the screen rule count screen pixels, whatever the scale.
  const double ratio = devicePixelRatioF();
  const QSize screen = ScreenSize();
  const QSize outer = DesignOuterSize();
  const ScreenFit fit{ToScreenPixels(screen.width(), ratio), ToScreenPixels(screen.height(), ratio),
                      ToScreenPixels(outer.width(), ratio), ToScreenPixels(outer.height(), ratio)};
  FormValues values = FormValuesFromSettings(stored, fit, context_.programDirectoryDos, context_.firstRun);
  winePrefix_ = values.winePrefix;
  values.fontHeight = FontHeightFromPoints(ShowableFontSize(NarrowFontSize(stored.fontSize)));
  SetValues(values);
  // The own-font controls take the size the window font reports back, which can differ from the
  // stored number.
  ApplyOwnFont(FontHeightFromPoints(static_cast<std::int16_t>(fontSizePoints())));
  LayoutByCell();
}

FormValues TForm1::Values() const {
  FormValues form;
  // In screen pixels; where the platform does not say where the window stands, where it was put.
  const double ratio = devicePixelRatioF();
  const bool known = PlatformReportsWindowPosition(QGuiApplication::platformName().toStdString());
  form.left = known ? ToScreenPixels(x(), ratio) : createdAt_.x();
  form.top = known ? ToScreenPixels(y(), ratio) : createdAt_.y();
  form.logDirectory = Edit1Text();
  form.editor = Edit2Text();
  form.includeHeld = CheckBox1->isChecked();
  form.autoExit = CheckBox2->isChecked();
  form.fontHeight = static_cast<std::int16_t>(fontHeight_);
  form.winePrefix = winePrefix_;
  return form;
}

void TForm1::SetValues(const FormValues& form) {
  createdAt_ = QPoint(form.left, form.top);
  const double ratio = devicePixelRatioF();
  move(FromScreenPixels(form.left, ratio), FromScreenPixels(form.top, ratio));
  SetEdit1Text(form.logDirectory);
  SetEdit2Text(form.editor);
  CheckBox1->setChecked(form.includeHeld);
  CheckBox2->setChecked(form.autoExit);
  ApplyWindowFont(form.fontHeight);
}

void TForm1::LayoutByCell() {
  FormBounds form;
  form.button1 = BoundsOf(Button1);
  form.button2 = BoundsOf(Button2);
  form.checkBox1 = BoundsOf(CheckBox1);
  form.checkBox2 = BoundsOf(CheckBox2);
  form.edit1 = BoundsOf(Edit1);
  form.edit2 = BoundsOf(Edit2);
  form.label1 = BoundsOf(Label1);
  form.label2 = BoundsOf(Label2);
  form.button3 = BoundsOf(Button3);
  form.clientWidth = static_cast<std::int16_t>(width());
  form.clientHeight = static_cast<std::int16_t>(height());

  const FormBounds laid = ravelko::LayoutByCell(form, static_cast<std::int16_t>(Label0->width()),
                                                static_cast<std::int16_t>(Label0->height()));
  Place(Button1, laid.button1);
  Place(Button2, laid.button2);
  Place(CheckBox1, laid.checkBox1);
  Place(CheckBox2, laid.checkBox2);
  Place(Edit1, laid.edit1);
  Place(Edit2, laid.edit2);
  Place(Label1, laid.label1);
  Place(Label2, laid.label2);
  Place(Button3, laid.button3);
  setFixedSize(std::max<int>(laid.clientWidth, 0), std::max<int>(laid.clientHeight, 0));
}

void TForm1::FormActivate() {
  HandlerScope scope(*this);
  if (!firstActivation_) return;
  if (!IsAutoCallUpArgument(context_.argumentText)) return;
  firstActivation_ = false;
  Button3Click();
}

void TForm1::Button3Click() {
  HandlerScope scope(*this);
  const QPointer<TForm1> self(this);
  const FormValues form = Values();
  const CallUpOutcome outcome = RunFormCallUp(form, context_.makeCallUpServices);
  lastCallUpFailed_ = outcome.failed();
  // An error, or an editor that could not be started, ends the handler with the box: no automatic
  // exit, and the starts that did succeed stay started.
  const std::string prefix = context_.driveMap != nullptr ? context_.driveMap->prefixDir() : std::string();
  if (const std::optional<std::string> box = CallUpBoxText(outcome, form.editor, prefix)) {
    ShowError(*box);
    return;
  }
  // Input that waited during the call-up runs now; it may hold a second call-up that closes the
  // window, after which this one must leave it alone.
  QCoreApplication::processEvents();
  if (!self || self->released_) return;
  if (ClosesAfterCallUp(outcome, CheckBox2->isChecked())) close();
}

namespace {

// The host folder the dialog opens in for its initial directory: a host path as it is; a DOS name
// through the drive map, and the folder of a file when it names one (the log directory box may
// name the list file itself). Empty when there is none.
std::string InitialHostFolder(const DriveMap* map, const std::string& initialDirectory) {
  if (initialDirectory.empty()) return {};
  if (IsHostPath(initialDirectory)) {
    std::string folder = cp932::ToUtf8(initialDirectory);
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  if (map == nullptr) return {};
  DosNameResolver resolver(*map);
  const DosResolution found = resolver.Resolve(initialDirectory);
  if (found.error != DosError::kNone) return {};
  std::error_code error;
  if (std::filesystem::is_directory(found.hostPath, error)) return found.hostPath;
  return std::filesystem::path(found.hostPath).parent_path().string();
}

// True when the DOS name, read back, names this host entry (links followed).
bool NamesHostEntry(const DriveMap& map, std::string_view dosName, const std::string& hostPath) {
  DosNameResolver resolver(map);
  const DosResolution found = resolver.Resolve(dosName);
  if (found.error != DosError::kNone) return false;
  std::error_code error;
  return std::filesystem::equivalent(found.hostPath, hostPath, error);
}

}  // namespace

std::optional<TForm1::ChosenFile> TForm1::Browse(const BrowseSettings& browse) {
  FileChooserRequest request;
  request.title = DialogTitle(browse.title);
  request.filters = ParseFilter(browse.filter);
  request.defaultExtension = DialogDefaultExtension(browse.defaultExtension);
  request.initialDirectoryDos = DialogInitialDirectory(browse.initialDirectory);
  // A host path is the host's own, whole; the 79-byte cut is the DOS dialog's.
  request.initialHostFolder =
      InitialHostFolder(context_.driveMap, IsHostPath(browse.initialDirectory) ? browse.initialDirectory
                                                                               : request.initialDirectoryDos);
  const std::optional<std::string> chosenHost = OpenDialog1->ChooseFile(request);
  if (!chosenHost || context_.driveMap == nullptr) return std::nullopt;
  const std::optional<std::string> dos = context_.driveMap->HostToDos(*chosenHost);
  if (!dos) return std::nullopt;
  return ChosenFile{*chosenHost, *dos};
}

void TForm1::Button1Click() {
  BrowseInto(LogDirectoryBrowse(Edit1Text()), BrowseFor::kLogDirectory, &TForm1::SetEdit1Text);
}

void TForm1::Button2Click() {
  BrowseInto(EditorBrowse(Edit2Text()), BrowseFor::kEditor, &TForm1::SetEdit2Text);
}

void TForm1::BrowseInto(const BrowseSettings& browse, BrowseFor what,
                        void (TForm1::*setText)(std::string_view)) {
  HandlerScope scope(*this);
  const QPointer<TForm1> self(this);
  std::optional<ChosenFile> chosen;
  try {
    chosen = Browse(browse);
  } catch (const std::exception& error) {
    ShowError(ErrorText(error));
    return;
  }
  // The dialog runs its own event loop: the window may have been closed meanwhile.
  if (!self || released_ || !chosen) return;
  // The text as the DOS name gives it, unless that name, upper-cased, would name another entry
  // (myed beside MyEd): then the host path, which names the chosen one whatever its case.
  const std::optional<std::string> hostText = cp932::FromUtf8Strict(
      what == BrowseFor::kEditor ? chosen->hostPath
                                 : std::filesystem::path(chosen->hostPath).parent_path().string());
  if (what == BrowseFor::kEditor) {
    std::string text = EditorFromChosen(chosen->dosName);
    if (hostText && !NamesHostEntry(*context_.driveMap, SplitEditorText(text).program, chosen->hostPath))
      text = EditorFromChosenHost(*hostText);
    (this->*setText)(text);
    return;
  }
  std::string text = LogDirectoryFromChosen(chosen->dosName);
  if (hostText && !NamesHostEntry(*context_.driveMap, text, cp932::ToUtf8(*hostText)))
    text = CutShort(*hostText);
  (this->*setText)(text);
}

bool TForm1::FormClose() {
  HandlerScope scope(*this);
  SettingsStore store(context_.settings.hostPath, context_.settings.dosName, context_.settings.folder);
  if (const std::optional<SettingsWriteFailure> error = WriteFormSettings(store, Values())) {
    ShowError(error->text);
    // A place that is refused can never be written: keeping the window open would only trap it.
    if (!error->placeRefused) {
      closeAbandoned_ = true;
      return false;
    }
  }
  closeAbandoned_ = false;
  released_ = true;
  return true;
}

void TForm1::ReleaseWhenIdle() {
  releasePending_ = true;
  if (handlerDepth_ == 0) deleteLater();
}

bool TForm1::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    // Runs once the activation is complete, so the call-up does not run inside Qt's activation.
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
  }
  return QDialog::event(event);
}

void TForm1::ActivateOnFirstExposure() {
  QWindow* window = windowHandle();
  if (window == nullptr) return;
  if (window->isExposed()) {  // shown on the screen already, while show() ran
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
    return;
  }
  window->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  auto* window = qobject_cast<QWindow*>(watched);
  if (window != nullptr && event->type() == QEvent::Expose && window->isExposed()) {
    window->removeEventFilter(this);
    // Queued like a real activation, so the call-up runs once the exposure has been handled.
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (released_) {  // already closed; a second close writes nothing
    event->accept();
    return;
  }
  if (!FormClose()) {
    event->ignore();
    return;
  }
  event->accept();
  ReleaseWhenIdle();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Esc does not close the window (QDialog would reject it).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace ravelko
