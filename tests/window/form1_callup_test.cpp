// The call-up command, the automatic call-up with "/a" and the keys that reach the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "tests/window/form_fixture.h"
#include "window/direct_input_edit.h"

namespace ravelko::testing {
namespace {

using namespace std::string_literals;

class FormCallUpTest : public FormTest {
 protected:
  FormCallUpTest() { log_->SetList("C:\\MAIL\\A.TXT\0 C:\\MAIL\\B.STX\0"s); }
  std::vector<std::vector<std::string>> Started() const {
    return {{"NOTEPAD.EXE", "C:\\MAIL\\A.TXT"}, {"NOTEPAD.EXE", "C:\\MAIL\\B.STX"}};
  }
};

// Counts the close events a window gets.
class CloseCounter : public QObject {
 public:
  int closes = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) ++closes;
    return false;
  }
};

TEST_F(FormCallUpTest, SlashAWithAutomaticExitCallsUpOnceAndCloses) {
  TForm1* form = Create("/a");
  form->FormActivate();
  EXPECT_EQ(log_->reads, 1);
  EXPECT_EQ(log_->listPaths, std::vector<std::string>{"Z:\\OPT\\RAVELKO\\todolst2.dat"});
  EXPECT_EQ(log_->starts, Started());
  EXPECT_FALSE(form->lastCallUpFailed());
  EXPECT_TRUE(form->released());
  EXPECT_TRUE(std::filesystem::exists(SettingsPath())) << "the close wrote the settings";
  ProcessEventsAndDeletes();
  EXPECT_TRUE(Form1.isNull());
}

// Without a stored log folder the program folder stands in; one whose name ends in a character
// with the second byte 0x5C still gets the list joined with a separator.
TEST_F(FormCallUpTest, AProgramFolderEndingInATrailByte0x5CReadsTheListInsideIt) {
  WriteSettings("AutoExit=0\r\n");  // no close, so no "Bolvane" key is written in between
  for (const char* folder : {"予定表", "ソ", "性能"}) {
    SCOPED_TRACE(folder);
    log_->listPaths.clear();
    FormContext context = Context();
    context.programDirectoryDos = J("Z:\\opt\\") + J(folder) + "\\";
    TForm1* form = new TForm1(context);
    form_ = form;
    form->Button3Click();
    EXPECT_EQ(log_->listPaths, std::vector<std::string>{J("Z:\\OPT\\") + J(folder) + "\\todolst2.dat"});
    delete form;
  }
}

TEST_F(FormCallUpTest, SlashAWithoutAutomaticExitCallsUpOnceAndStays) {
  WriteSettings("AutoExit=0\r\n");
  TForm1* form = Create("/A");
  form->FormActivate();
  form->FormActivate();
  EXPECT_EQ(log_->reads, 1) << "only the first activation calls up";
  EXPECT_EQ(log_->starts, Started());
  EXPECT_FALSE(form->released());
  EXPECT_FALSE(form->firstActivationPending());
}

TEST_F(FormCallUpTest, TheWindowsActivationRunsTheAutomaticCallUp) {
  WriteSettings("AutoExit=0\r\n");
  TForm1* form = Create("/a");
  form->show();
  form->activateWindow();
  EXPECT_TRUE(ProcessEventsUntil([&] { return log_->reads > 0; }));
  EXPECT_EQ(log_->reads, 1);
}

TEST_F(FormCallUpTest, SlashAWithAMissingListShowsTheErrorAndStays) {
  log_->failWith = 2;
  TForm1* form = Create("/a");
  form->FormActivate();
  ASSERT_EQ(errors_.shown.size(), 1u);
  // The list's DOS name went through the drive map, so the error names the prefix.
  EXPECT_EQ(errors_.shown[0].text,
            J("ファイルが見つかりません (Wine プレフィックス: " + prefix_.dir().str() + ")"));
  EXPECT_EQ(errors_.shown[0].caption, J("送信ﾃｷｽﾄﾗﾝﾁｬ forＢolvane"));
  EXPECT_TRUE(form->lastCallUpFailed());
  EXPECT_FALSE(form->released());
  EXPECT_FALSE(std::filesystem::exists(SettingsPath())) << "no automatic exit after an error";
  ProcessEventsAndDeletes();
  EXPECT_FALSE(Form1.isNull());
}

TEST_F(FormCallUpTest, AnyOtherArgumentNeverCallsUp) {
  for (const std::string& arguments : {""s, "/b"s, "x /a"s, "/a/"s, "-a"s, "\0/a"s}) {
    TForm1* form = Create(arguments);
    for (int i = 0; i < 3; ++i) form->FormActivate();
    EXPECT_TRUE(form->firstActivationPending());
    delete form;
  }
  EXPECT_EQ(log_->reads, 0);
}

TEST_F(FormCallUpTest, TheCommandTakesTheEditTextsAndTheHeldOption) {
  WriteSettings("AutoExit=0\r\n");
  log_->SetList("C:\\H.TXT\x01"s);
  TForm1* form = Create();
  form->SetEdit1Text("C:\\LOG\\");
  form->SetEdit2Text("ED /R");
  form->Button3Click();
  EXPECT_TRUE(log_->starts.empty()) << "a held entry needs the option";
  form->CheckBox1->setChecked(true);
  form->Button3->click();
  EXPECT_EQ(log_->listPaths, (std::vector<std::string>{"C:\\LOG\\todolst2.dat", "C:\\LOG\\todolst2.dat"}));
  EXPECT_EQ(log_->starts, (std::vector<std::vector<std::string>>{{"ED /R", "C:\\H.TXT"}}));
}

// A failed editor start is shown in one box for the whole call-up; the window stays open, the
// automatic exit does not happen, and the settings are written when the user closes it.
TEST_F(FormCallUpTest, FailedEditorStartsShowOneBoxAndKeepTheWindowOpen) {
  log_->SetList("C:\\A.TXT\0C:\\B.TXT\0"s);
  log_->startFailure = StartFailure::kNotFound;
  TForm1* form = Create("/a");
  form->FormActivate();
  EXPECT_EQ(log_->starts.size(), 2u);
  ASSERT_EQ(errors_.shown.size(), 1u);
  EXPECT_EQ(errors_.shown[0].text, J("エディタを起動できません: NOTEPAD.EXE "
                                     "(プログラムが見つかりません、ファイル 2 件、Wine プレフィックス: " +
                                     prefix_.dir().str() + ")"))
      << "a program looked for through the drive map names its prefix";
  EXPECT_EQ(errors_.shown[0].caption, J("送信ﾃｷｽﾄﾗﾝﾁｬ forＢolvane"));
  EXPECT_FALSE(form->released()) << "no automatic exit after a failed start";
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
  ProcessEventsAndDeletes();
  ASSERT_FALSE(Form1.isNull());
  EXPECT_TRUE(form->close()) << "the user's close";
  EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
}

TEST_F(FormCallUpTest, EnterPressesTheCallUpButtonAndEscDoesNotClose) {
  WriteSettings("AutoExit=0\r\n");
  TForm1* form = Create();
  form->show();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(form->Edit1, &enter);
  EXPECT_EQ(log_->reads, 1);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(form, &escape);
  ProcessEventsAndDeletes();
  ASSERT_FALSE(Form1.isNull());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->released());
}

// A click that waited in the queue during a call-up runs as a second call-up inside the first;
// it closes the window, and the first one must not touch it again (run under AddressSanitizer).
TEST_F(FormCallUpTest, ANestedCallUpThatClosesTheWindowEndsTheOuterOne) {
  TForm1* form = Create();
  CloseCounter counter;
  form->installEventFilter(&counter);
  log_->onRead = [form](int reads) {
    if (reads == 1)
      QMetaObject::invokeMethod(
          form->Button3, [button = form->Button3] { button->click(); }, Qt::QueuedConnection);
  };
  form->show();
  form->Button3->click();
  EXPECT_EQ(log_->reads, 2);
  EXPECT_EQ(log_->starts.size(), 4u);
  EXPECT_EQ(counter.closes, 1) << "the outer call-up does not close again";
  EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
  ProcessEventsAndDeletes();
  EXPECT_TRUE(Form1.isNull());
}

// The same when the window is deleted outright while the outer call-up runs.
TEST_F(FormCallUpTest, AWindowDeletedDuringTheCallUpIsLeftAlone) {
  TForm1* form = Create();
  log_->onRead = [form](int) {
    QMetaObject::invokeMethod(
        qApp, [form] { delete form; }, Qt::QueuedConnection);
  };
  form->Button3Click();
  EXPECT_TRUE(Form1.isNull());
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

// A call-up run from the activation inside the event loop, closing the window: the window goes
// only once the loop is back at the top.
TEST_F(FormCallUpTest, TheAutomaticExitInsideTheEventLoopReleasesTheWindow) {
  TForm1* form = Create("/a");
  QEventLoop loop;
  QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
  form->show();
  form->activateWindow();
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // a guard only: the test fails after it
  loop.exec();
  EXPECT_TRUE(Form1.isNull());
  EXPECT_EQ(log_->reads, 1);
}

}  // namespace
}  // namespace ravelko::testing
