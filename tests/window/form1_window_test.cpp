// The window's controls, texts, order and layout, and the edit boxes' direct input.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <vector>

#include "tests/window/form_fixture.h"
#include "window/direct_input_edit.h"
#include "window/fonts.h"
#include "window/input_method_switch.h"
#include "window/rules/layout_by_cell.h"

namespace ravelko::testing {
namespace {

using FormWindowTest = FormTest;

// Opens the form and compares what Qt reports of it, from captions, tab order and fonts to control
// bounds, with fixed texts or with the layout arithmetic run again on measured sizes. The edit-box
// tests give a box the focus and read back what a recording input method was asked to do. In them
// the recorder is set before the focus arrives, entry takes effect only once events are processed
// and leaving at once. The recorder is taken out at the end because it dies with the test body,
// while the form lives until the fixture is torn down.
TEST_F(FormWindowTest, TextsCaptionsAndMnemonics) {
  TForm1* form = Create();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("送信ﾃｷｽﾄﾗﾝﾁｬ for Bolvane"));
  // The window's caption has a plain B after a space; the application title, which also heads the
  // write error box, has a full-width Ｂ directly after "for".
  EXPECT_EQ(ApplicationTitle(), J("送信ﾃｷｽﾄﾗﾝﾁｬ forＢolvane"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName())
      << "no display name that Qt would add to the caption";
  EXPECT_EQ(form->Label1->text(), QStringLiteral("ﾛｸﾞﾃﾞｨﾚｸﾄﾘ(&L):"));
  EXPECT_EQ(form->Label2->text(), QStringLiteral("ｴﾃﾞｨﾀ(&E):"));
  EXPECT_EQ(form->Label0->text(), QStringLiteral("W"));
  EXPECT_EQ(form->Button1->text(), QStringLiteral("参照(&R)"));
  EXPECT_EQ(form->Button2->text(), QStringLiteral("参照(&F)"));
  EXPECT_EQ(form->Button3->text(), QStringLiteral("呼び出し(&S)"));
  EXPECT_EQ(form->CheckBox1->text(), QStringLiteral("保留中のﾌｧｲﾙも含む(&I)"));
  EXPECT_EQ(form->CheckBox2->text(), QStringLiteral("自動的に終了する(&X)"));
  // The buddy is what makes Alt+L and Alt+E in the labels put the focus in the edit boxes.
  EXPECT_EQ(form->Label1->buddy(), form->Edit1);
  EXPECT_EQ(form->Label2->buddy(), form->Edit2);
  EXPECT_TRUE(form->Button3->isDefault());
}

TEST_F(FormWindowTest, TabOrderStartsAtTheCallUpButton) {
  TForm1* form = Create();
  const std::vector<QWidget*> expected = {form->Button3, form->Edit1,     form->Button1,  form->Edit2,
                                          form->Button2, form->CheckBox1, form->CheckBox2};
  std::vector<QWidget*> order;
  QWidget* widget = form->Button3;
  // Qt's focus chain is a ring that also runs through the labels and the window itself, so widgets
  // that do not take Tab are passed over. The walk ends on coming round to the start.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != form->Button3 && order.size() < 20);
  EXPECT_EQ(order, expected);
  form->show();
  form->activateWindow();
  EXPECT_TRUE(ProcessEventsUntil([&] { return form->isActiveWindow(); }));
  EXPECT_EQ(QApplication::focusWidget(), form->Button3) << "the first focus";
}

TEST_F(FormWindowTest, FixedDialogFrameAndButtonFaceColour) {
  TForm1* form = Create();
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "no resizing";
  EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
  EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), form->palette().color(QPalette::ButtonText));
}

TEST_F(FormWindowTest, FontsResolveToIpaGothic) {
  TForm1* form = Create();
  EXPECT_EQ(QFontInfo(form->font()).family(), QStringLiteral("IPAGothic"));
  EXPECT_EQ(QFontInfo(form->Label1->font()).family(), QStringLiteral("IPAGothic"));
  EXPECT_EQ(form->font().pixelSize(), 15);
  EXPECT_EQ(form->Label1->font().pixelSize(), 15) << "the own font takes the reported size";
  EXPECT_EQ(form->Edit1->font().pixelSize(), 15);
}

// A positive height asks for a whole cell, ascent and descent together, where a negative one gives
// the character height. The font chosen must fit the cell, and one pixel more must already
// overflow it.
TEST_F(FormWindowTest, CellHeightFontsFitTheirCell) {
  for (int cell : {12, 16, 20, 31}) {
    const QFont font = FormFontForHeight(cell);
    EXPECT_LE(FontCellHeight(font), cell);
    QFont larger = font;
    larger.setPixelSize(font.pixelSize() + 1);
    EXPECT_GT(FontCellHeight(larger), cell) << "the largest font that fits";
  }
}

Bounds16 B(const QWidget* widget) {
  const QRect r = widget->geometry();
  return {static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
          static_cast<std::int16_t>(r.width()), static_cast<std::int16_t>(r.height())};
}

// The expected bounds come from running LayoutByCell on a window already laid out, so the test
// also holds it to giving the same result on its own output. Measuring the cell instead of naming
// it keeps the test independent of the font's exact metrics. Size -20 turns into a positive
// height, 20 * 96 / 72 = 26.67, so 27, and brings in a font chosen by cell height.
TEST_F(FormWindowTest, TheLayoutAppliesTheCellArithmeticToTheMeasuredMetrics) {
  for (const char* size : {"9", "11", "14", "-20"}) {
    WriteSettings(std::string("FontSize=") + size + "\r\n");
    TForm1* form = Create();
    const QSize cell = AutoSizeLabelExtent(form->font(), "W");
    EXPECT_EQ(form->Label0->size(), cell) << size;
    EXPECT_EQ(form->Label0->pos(), QPoint(44, 145)) << "the hidden label keeps its place";
    EXPECT_TRUE(form->Label0->isHidden());
    // The & of the caption marks the mnemonic and is not drawn, so the text is measured without
    // it.
    EXPECT_EQ(form->Label1->size(), AutoSizeLabelExtent(form->Label1->font(), "ﾛｸﾞﾃﾞｨﾚｸﾄﾘ(L):"));
    EXPECT_EQ(form->Label2->size(), AutoSizeLabelExtent(form->Label2->font(), "ｴﾃﾞｨﾀ(E):"));
    EXPECT_EQ(form->Edit1->height(), EditBoxHeight(FontCellHeight(form->font()))) << size;
    EXPECT_EQ(form->Edit2->height(), form->Edit1->height());

    FormBounds measured;
    measured.edit1 = B(form->Edit1);
    measured.edit2 = B(form->Edit2);
    measured.label1 = B(form->Label1);
    measured.label2 = B(form->Label2);
    // The check boxes are not measured; they go in with this width alone, and their expected
    // bounds are taken from the arithmetic.
    measured.checkBox1.width = 974;
    measured.checkBox2.width = 974;
    const FormBounds expected = LayoutByCell(measured, static_cast<std::int16_t>(cell.width()),
                                             static_cast<std::int16_t>(cell.height()));
    EXPECT_EQ(B(form->Button1), expected.button1) << size;
    EXPECT_EQ(B(form->Button2), expected.button2) << size;
    EXPECT_EQ(B(form->Button3), expected.button3) << size;
    EXPECT_EQ(B(form->Edit1), expected.edit1) << size;
    EXPECT_EQ(B(form->Edit2), expected.edit2) << size;
    EXPECT_EQ(B(form->Label1), expected.label1) << size;
    EXPECT_EQ(B(form->Label2), expected.label2) << size;
    EXPECT_EQ(B(form->CheckBox1), expected.checkBox1) << size;
    EXPECT_EQ(B(form->CheckBox2), expected.checkBox2) << size;
    EXPECT_EQ(form->size(), QSize(expected.clientWidth, expected.clientHeight)) << size;
    delete form;
  }
}

TEST_F(FormWindowTest, ElevenPointIpaGothicGivesTheCellAndSizesDerivedFromTheFontsMetrics) {
  // IPA Gothic (ipag.ttf): 2048 units per em, hhea ascent 1802, descent 246, line gap 0; "W"
  // advances 1024. 11 pt is -MulDiv(11, 96, 72) = -15: a 15-pixel character height, so
  //   ascent  = ceil(1802 * 15 / 2048) = ceil(13.20) = 14
  //   descent = ceil( 246 * 15 / 2048) = ceil( 1.80) =  2
  //   leading = 0
  // The label height is ascent + descent + leading = 16; "W" is 1024 * 15 / 2048 = 7.5, drawn 8 wide.
  // An edit box is its cell 16 + min(16, 16) / 4 + 4 borders = 24 high. The client area of
  // 413 x 128 is what the layout makes of that 8 x 16 cell (measured once and kept).
  WriteSettings("FontSize=11\r\n");
  TForm1* form = Create();
  if (QFontInfo(form->font()).family() != QStringLiteral("IPAGothic"))
    GTEST_SKIP() << "IPA Gothic is not installed";
  ASSERT_EQ(form->font().pixelSize(), 15);
  EXPECT_EQ(form->Label0->size(), QSize(8, 16)) << "the cell W x H";
  EXPECT_EQ(form->Label1->height(), 16);
  EXPECT_EQ(form->Label2->height(), 16);
  EXPECT_EQ(form->Edit1->height(), 24);
  EXPECT_EQ(form->Edit2->height(), 24);
  EXPECT_EQ(form->size(), QSize(413, 128));
}

TEST_F(FormWindowTest, TheLayoutGrowsFromTheTopLeftCorner) {
  WriteSettings("FormLeft=5\r\nFormTop=6\r\nFontSize=20\r\n");
  TForm1* form = Create();
  EXPECT_EQ(form->pos(), QPoint(5, 6));
  // 389 is the design's outer width of 397 without the 8 pixels of frame. The 20-point font widens
  // the window beyond it while the corner stays at 5, 6.
  EXPECT_GT(form->width(), 389);
}

// The input method framework as the edit boxes see it: a state to report and the requests made.
class RecordingInputMethod : public InputMethodSwitch {
 public:
  explicit RecordingInputMethod(State state) : state_(state) {}
  // Answers before it returns, so when a request is made depends on the box's own delay alone.
  void AskState(QObject*, std::function<void(State)> answer) override {
    ++asked;
    answer(state_);
  }
  // The state follows the request, so a second box that asks later sees what the first one left
  // behind.
  void SetComposing(bool composing) override {
    requests.push_back(composing);
    state_ = composing ? State::kComposing : State::kDirect;
  }
  // Changes the state as the framework would by itself, without adding to the requests.
  void Become(State state) { state_ = state; }
  int asked = 0;
  std::vector<bool> requests;

 private:
  State state_;
};

using State = InputMethodSwitch::State;

// Lets events through, waiting for timers, until the condition holds (the limit guards against a
// hang; the box asks again after 100 ms).
bool TimersUntil(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 5000) return false;
    // Sleeps until an event or timer comes, so the box's own retry timer wakes it; the time limit
    // is looked at between two waits.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

TEST_F(FormWindowTest, EditBoxesAskForDirectInputAndGiveTheStateBack) {
  struct Case {
    const char* name;
    State before;
    // Both lists hold the requests so far, not just the new ones. For composing, entry asks for
    // false and leaving for true, which makes {false, true}. A box entered in direct input has
    // nothing to close but still asks for false on leaving, so anything switched on meanwhile is
    // undone.
    std::vector<bool> onEntry, onLeaving;
  };
  const Case cases[] = {
      {"composing: closed on entry, opened again on leaving", State::kComposing, {false}, {false, true}},
      {"direct input: left alone on entry, closed again on leaving", State::kDirect, {}, {false}},
      {"no framework: nothing asked", State::kNoFramework, {}, {}},
  };
  TForm1* form = Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingInputMethod inputMethod(c.before);
    DirectInputEdit* edit = form->Edit2;
    edit->setInputMethodSwitch(&inputMethod);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &in);
    EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled)) << "the input method stays enabled";
    EXPECT_FALSE(edit->hasSelectedText()) << "entering by Tab selects nothing";
    // Asked once Qt has told the input method about the new focus, not inside the focus change.
    EXPECT_TRUE(inputMethod.requests.empty());
    ProcessEventsAndDeletes();
    EXPECT_EQ(inputMethod.requests, c.onEntry);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    EXPECT_EQ(inputMethod.requests, c.onLeaving);
    edit->setInputMethodSwitch(nullptr);
  }
}

// Both events arrive before the event loop runs, so by the time the box would act it has lost the
// focus, and it requests nothing. A request made then would switch the input of whichever widget
// had the focus next.
TEST_F(FormWindowTest, AFocusThatMovesOnAtOnceAsksNothing) {
  TForm1* form = Create();
  RecordingInputMethod inputMethod(State::kComposing);
  form->Edit1->setInputMethodSwitch(&inputMethod);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(form->Edit1, &in);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(form->Edit1, &out);
  ProcessEventsAndDeletes();
  EXPECT_TRUE(inputMethod.requests.empty()) << "the request came after the box had lost the focus";
  form->Edit1->setInputMethodSwitch(nullptr);
}

TEST_F(FormWindowTest, AFrameworkWithoutTheWindowsInputYetIsAskedAgain) {
  TForm1* form = Create();
  RecordingInputMethod inputMethod(State::kNotYet);
  form->Edit1->setInputMethodSwitch(&inputMethod);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(form->Edit1, &in);
  // Two questions prove the retry: kNotYet leads to no request, only to another question, until
  // the answer changes.
  ASSERT_TRUE(TimersUntil([&] { return inputMethod.asked >= 2; }));
  EXPECT_TRUE(inputMethod.requests.empty());
  inputMethod.Become(State::kComposing);  // the framework has made the window's input now
  EXPECT_TRUE(TimersUntil([&] { return inputMethod.requests == std::vector<bool>{false}; }));
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(form->Edit1, &out);
  EXPECT_EQ(inputMethod.requests, (std::vector<bool>{false, true}));
  form->Edit1->setInputMethodSwitch(nullptr);
}

// Two entries before the loop runs must lead to one question. A second question after the box had
// closed the input would be answered kDirect; with that taken as the state to restore, leaving
// would ask for false instead of true.
TEST_F(FormWindowTest, AFocusThatLeavesAndComesBackAsksOnceAndKeepsTheFirstState) {
  TForm1* form = Create();
  RecordingInputMethod inputMethod(State::kComposing);
  form->Edit1->setInputMethodSwitch(&inputMethod);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(form->Edit1, &in);
  QCoreApplication::sendEvent(form->Edit1, &out);
  QCoreApplication::sendEvent(form->Edit1, &in);
  ProcessEventsAndDeletes();
  EXPECT_EQ(inputMethod.asked, 1);
  QCoreApplication::sendEvent(form->Edit1, &out);
  EXPECT_EQ(inputMethod.requests, (std::vector<bool>{false, true}));
  form->Edit1->setInputMethodSwitch(nullptr);
}

// The focus reason decides: after ActiveWindowFocusReason the box makes no request on leaving,
// where a Tab would ask for true. By then the input method may be serving another program's
// window.
TEST_F(FormWindowTest, LeavingTheWindowAsksNothingOfTheNextProgramsInput) {
  TForm1* form = Create();
  RecordingInputMethod inputMethod(State::kComposing);
  form->Edit1->setInputMethodSwitch(&inputMethod);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(form->Edit1, &in);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !inputMethod.requests.empty(); }, 5));
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(form->Edit1, &out);
  EXPECT_EQ(inputMethod.requests, std::vector<bool>{false});
  form->Edit1->setInputMethodSwitch(nullptr);
}

TEST_F(FormWindowTest, MovingTheFocusBetweenTheEditBoxesKeepsTheInputMethodEnabled) {
  TForm1* form = Create();
  form->show();
  form->activateWindow();
  ASSERT_TRUE(ProcessEventsUntil([&] { return form->isActiveWindow(); }));
  RecordingInputMethod inputMethod(State::kComposing);
  form->Edit1->setInputMethodSwitch(&inputMethod);
  form->Edit2->setInputMethodSwitch(&inputMethod);
  form->Edit1->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(ProcessEventsUntil([&] { return inputMethod.requests.size() == 1; }, 5));
  form->Edit2->setFocus(Qt::TabFocusReason);  // Edit1 gives back "composing"; Edit2 closes it again
  // Edit2's question must have been answered before the focus moves on, or leaving Edit2 would
  // find nothing to give back.
  ASSERT_TRUE(ProcessEventsUntil([&] { return inputMethod.requests.size() == 3; }, 5));
  form->Button3->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(inputMethod.requests, (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(form->Edit1->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(form->Edit2->testAttribute(Qt::WA_InputMethodEnabled));
  form->Edit1->setInputMethodSwitch(nullptr);
  form->Edit2->setInputMethodSwitch(nullptr);
}

TEST_F(FormWindowTest, TheFirstExposureAndAnActivationTogetherCallUpOnce) {
  // Where the first showing stands for the first activation, a compositor that activates the
  // window after all must not bring a second call-up.
  log_->SetList(std::string_view("C:\\MAIL\\A.TXT\0", 14));
  WriteSettings("AutoExit=0\r\n");
  TForm1* form = Create("/a");
  form->show();
  form->ActivateOnFirstExposure();
  form->activateWindow();
  ASSERT_TRUE(ProcessEventsUntil([&] { return log_->reads > 0; }));
  // A second call-up could still be waiting in the event loop, so a few more rounds are run before
  // counting; a check right after the first read would miss it.
  for (int i = 0; i < 5; ++i) ProcessEventsAndDeletes();
  EXPECT_EQ(log_->reads, 1);
}

}  // namespace
}  // namespace ravelko::testing
