// Creation from the settings file and the close that writes it back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>

#include "platform/places/profile.h"
#include "settings/ravelko_settings.h"
#include "tests/support/file_size_limit.h"
#include "tests/window/form_fixture.h"
#include "tests/window/settings_texts.h"
#include "window/direct_input_edit.h"
#include "window/model/form_model.h"
#include "window/rules/showable_font_size.h"
#include "window/rules/window_rules.h"

namespace ravelko::testing {
namespace {

using FormCreateTest = FormTest;
using FormCloseTest = FormTest;

// Runs the window against settings files in a temporary folder, checking what creation takes from
// them and what closing writes back. A test usually writes a file, calls Create, compares the
// form's values, and then either deletes the form, which writes nothing, or closes it. A close
// that succeeds releases the form, but it stays in memory until ProcessEventsAndDeletes runs, so
// its pointer can be read before that call and not after it. A close that fails puts one entry in
// errors_ and leaves the form alive for another try.
TEST_F(FormCreateTest, WithoutSettingsFileCentresAndTakesTheDefaults) {
  TForm1* form = Create();
  // Centred by the design outer size 397 x 127 on the 1024 x 768 screen.
  EXPECT_EQ(TForm1::DesignOuterSize(), QSize(397, 127));
  // Half of what the window leaves free, rounded down: (1024 - 397) / 2 = 313 and (768 - 127) / 2
  // = 320.
  EXPECT_EQ(form->pos(), QPoint(313, 320));
  EXPECT_EQ(form->Edit1Text(), "Z:\\OPT\\RAVELKO");
  EXPECT_EQ(form->Edit2Text(), "NOTEPAD.EXE");
  EXPECT_FALSE(form->CheckBox1->isChecked());
  EXPECT_TRUE(form->CheckBox2->isChecked());
  EXPECT_EQ(form->fontSizePoints(), 11);
  // Points become pixels at 96 dpi with the sign turned: 11 * 96 / 72 = 14.67, rounded to 15, so
  // -15.
  EXPECT_EQ(form->fontHeight(), -15);
  EXPECT_TRUE(form->firstActivationPending());
  EXPECT_FALSE(std::filesystem::exists(SettingsPath())) << "creation only reads";
  EXPECT_EQ(Form1.data(), form);
}

TEST_F(FormCreateTest, TakesTheStoredValues) {
  WriteSettings(
      "FormLeft=100\r\nFormTop=50\r\nBolvane=c:\\comm\\log\\\r\nEditor=c:\\tools\\ed.exe\r\n"
      "IcedFile=1\r\nAutoExit=0\r\nFontSize=14\r\n");
  TForm1* form = Create();
  EXPECT_EQ(form->pos(), QPoint(100, 50));
  EXPECT_EQ(form->Edit1Text(), "C:\\COMM\\LOG");
  EXPECT_EQ(form->Edit2Text(), "C:\\TOOLS\\ED.EXE");
  EXPECT_TRUE(form->CheckBox1->isChecked());
  EXPECT_FALSE(form->CheckBox2->isChecked());
  EXPECT_EQ(form->fontHeight(), -19);
  EXPECT_EQ(form->fontSizePoints(), 14);
}

// A stored position is cut to its low 16 bits without sign and then compared with the screen; the
// rows past its extent get the centred position instead. 65636 - 65536 = 100 is kept, while -10
// becomes 65526 and is too far out. The last row shows that hexadecimal is read with either
// prefix, 0x20 as 32 and $10 as 16.
TEST_F(FormCreateTest, StoredPositionsAreNarrowedTo16UnsignedBits) {
  struct Case {
    const char* left;
    const char* top;
    QPoint expected;
  };
  const Case cases[] = {
      {"-10", "-10", {313, 320}},      // 65526: beyond the screen, centred
      {"65636", "65636", {100, 100}},  // 65535 + 101 is 100
      {"1024", "768", {1024, 768}},    // equal to the screen's extent: kept
      {"1025", "769", {313, 320}},    {"0x20", "$10", {32, 16}},
  };
  for (const auto& c : cases) {
    WriteSettings(std::string("FormLeft=") + c.left + "\r\nFormTop=" + c.top + "\r\n");
    TForm1* form = Create();
    EXPECT_EQ(form->pos(), c.expected) << c.left;
    delete form;
  }
}

// A negative difference is divided with C++'s rounding towards zero: -97 / 2 is -48 and -27 / 2 is
// -13, where a floor would give -49 and -14.
TEST_F(FormCreateTest, WindowLargerThanTheScreenGetsANegativePosition) {
  screen_ = QSize(300, 100);
  EXPECT_EQ(Create()->pos(), QPoint((300 - 397) / 2, (100 - 127) / 2));
  EXPECT_EQ(form_->pos(), QPoint(-48, -13));
}

// A key present but empty is not the same as a missing one: for Bolvane it falls back to the
// program directory, for Editor it stays empty, where a missing Editor gives NOTEPAD.EXE.
TEST_F(FormCreateTest, EmptyLogDirectoryGivesTheProgramDirectory) {
  WriteSettings("Bolvane=\r\nEditor=\r\n");
  TForm1* form = Create();
  EXPECT_EQ(form->Edit1Text(), "Z:\\OPT\\RAVELKO");
  EXPECT_EQ(form->Edit2Text(), "") << "an empty editor stays empty";
}

TEST_F(FormCreateTest, StoredDoubleByteTextsShowAsTheyAre) {
  WriteSettings("Bolvane=c:\\" + J("ログ") + "\\\r\n");
  EXPECT_EQ(Create()->Edit1Text(), "C:\\" + J("ログ"));
  EXPECT_EQ(form_->Edit1->text(), QStringLiteral("C:\\ログ"));
}

// 65547 - 65536 = 11, so that row gives the same -15 as the default, and so does text that is no
// number. A negative size turns into a positive height: -12 * 96 / 72 = -16, with the sign turned
// 16.
TEST_F(FormCreateTest, FontSizeIsNarrowedAndReportedBack) {
  struct Case {
    const char* stored;
    int height;
    int reported;
  };
  const Case cases[] = {{"9", -12, 9}, {"65547", -15, 11}, {"-12", 16, -12}, {"abc", -15, 11}};
  for (const auto& c : cases) {
    WriteSettings(std::string("FontSize=") + c.stored + "\r\n");
    TForm1* form = Create();
    EXPECT_EQ(form->fontHeight(), c.height) << c.stored;
    EXPECT_EQ(form->fontSizePoints(), c.reported) << c.stored;
    delete form;
  }
}

// A hand-edited size whose window the window system cannot show (wider than X11's 32767 pixels, or
// wrapped in the 16-bit layout to a sliver) gives way to the nearest size that shows; one that
// shows is kept. The window's size is within the limits whatever the file holds.
TEST_F(FormCreateTest, AFontSizeWhoseWindowCannotBeShownGivesWayToTheNearestThatCan) {
  const auto created = [&](int stored) {
    WriteSettings("FontSize=" + std::to_string(stored) + "\r\n");
    TForm1* form = Create();
    const int reported = form->fontSizePoints();
    const QSize client = form->size();
    EXPECT_GE(client.width(), 1) << stored;
    EXPECT_GE(client.height(), 1) << stored;
    EXPECT_LE(client.width() + 8, kLargestWindowExtent) << stored << " (with the frame)";
    EXPECT_LE(client.height() + 26, kLargestWindowExtent) << stored;
    delete form;
    return reported;
  };
  struct Case {
    int stored;
    int awayFromDefault;  // +1 or -1: the way the font grows; 0: the size shows
  };
  const Case cases[] = {{1000, 1}, {32767, 1}, {-32768, -1}, {0, 0}, {-1, 0}, {200, 0}, {-300, 0}, {11, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const int chosen = created(c.stored);
    if (c.awayFromDefault == 0) {
      EXPECT_EQ(chosen, FontPointsFromHeight(FontHeightFromPoints(static_cast<std::int16_t>(c.stored))));
      continue;
    }
    EXPECT_NE(chosen, c.stored);
    // The two calls together pin the limit: the chosen size is kept when stored, and one point
    // further from the default comes back to it.
    EXPECT_EQ(created(chosen), chosen) << "the size taken shows as it is";
    EXPECT_EQ(created(chosen + c.awayFromDefault), chosen) << "the next larger font does not show";
  }
}

// The run without a window works on the form's values alone: the window's controls must hold
// exactly those values, odd texts included.
TEST_F(FormCreateTest, TheControlsHoldTheValuesTheFormModelGives) {
  // In code page 932 the last byte of 表 is 0x5C, the backslash, so a path ending in it breaks code
  // that strips a closing backslash byte by byte. The third file has 0x81, a lead byte, before a
  // tab that cannot complete it, a 300-character editor and a font size that wraps to 11.
  const std::string files[] = {
      "",
      "FormLeft=100\r\nFormTop=50\r\nBolvane=c:\\" + J("予定表") +
          "\r\nEditor=gedit --New\r\nIcedFile=1\r\n"
          "AutoExit=0\r\nFontSize=14\r\n",
      "Bolvane=c:\\\xA0\x81\tx\\\r\nEditor=" + std::string(300, 'e') + "\r\nFontSize=65547\r\n",
  };
  for (const std::string& lines : files) {
    WriteSettings(lines);
    const FormValues expected =
        FormValuesFromSettings(LoadRavelkoSettings(SettingsStore(SettingsPath(), "X")),
                               ScreenFit{screen_.width(), screen_.height(), 397, 127}, "Z:\\opt\\ravelko\\");
    TForm1* form = Create();
    EXPECT_EQ(form->Values(), expected) << lines;
    delete form;
  }
}

TEST_F(FormCloseTest, WritesTheSevenKeysInOrderWithTheTextsInLowerCaseButTheEditorsArguments) {
  // A key already in the file keeps its place and the missing ones follow it in their fixed order,
  // which is why FontSize comes first here and last in a new file.
  WriteSettings("FontSize=9\r\n");
  TForm1* form = Create();
  form->move(40, 30);
  form->SetEdit1Text("C:\\COMM\\LOG");
  form->SetEdit2Text("C:\\TOOLS\\ED.EXE /X");
  form->CheckBox1->setChecked(true);
  form->CheckBox2->setChecked(false);
  form->show();
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(form->released());
  EXPECT_FALSE(form->closeAbandoned());
  EXPECT_TRUE(errors_.shown.empty());
  EXPECT_EQ(SettingsLines(), (std::vector<std::string>{"[Ravelko]", "FontSize=9", "FormLeft=40", "FormTop=30",
                                                       "Bolvane=c:\\comm\\log", "Editor=c:\\tools\\ed.exe /X",
                                                       "IcedFile=1", "AutoExit=0"}));
  ProcessEventsAndDeletes();
  EXPECT_TRUE(Form1.isNull()) << "the closed window is released";
}

// The program word is found with letter case ignored; the words after it are the program's own.
TEST_F(FormCloseTest, TheEditorsArgumentsKeepTheirCaseThroughACloseAndANewStart) {
  struct Case {
    const char* stored;
    const char* shown;
    const char* storedAgain;
  };
  // The program word ends at the first space, or at the closing quote when it starts with one, so
  // the space in c:\program files stays inside the part that changes case.
  for (const Case& c : {Case{"gedit --new-window", "GEDIT --new-window", "gedit --new-window"},
                        Case{"c:\\tools\\ed.exe /x", "C:\\TOOLS\\ED.EXE /x", "c:\\tools\\ed.exe /x"},
                        Case{"\"c:\\program files\\ed\\ed.exe\" -N", "\"C:\\PROGRAM FILES\\ED\\ED.EXE\" -N",
                             "\"c:\\program files\\ed\\ed.exe\" -N"}}) {
    WriteSettings(std::string("Editor=") + c.stored + "\r\n");
    TForm1* form = Create();
    EXPECT_EQ(form->Edit2Text(), c.shown);
    ASSERT_TRUE(form->close());
    ProcessEventsAndDeletes();
    EXPECT_EQ(ReadProfileString(SettingsPath(), "Ravelko", "Editor"), c.storedAgain);
    TForm1* again = Create();
    EXPECT_EQ(again->Edit2Text(), c.shown);
    again->close();
    ProcessEventsAndDeletes();
  }
}

TEST_F(FormCloseTest, ANewFileHoldsTheKeysInTheirOrder) {
  TForm1* form = Create();
  form->close();
  EXPECT_EQ(SettingsLines(),
            (std::vector<std::string>{"[Ravelko]", "FormLeft=313", "FormTop=320", "Bolvane=z:\\opt\\ravelko",
                                      "Editor=notepad.exe", "IcedFile=0", "AutoExit=1", "FontSize=11"}));
}

TEST_F(FormCloseTest, AFailedWriteShowsTheErrorAndKeepsTheWindowOpen) {
  struct Case {
    const char* name;
    std::function<std::string(const TempDir&)> makePath;
  };
  const Case cases[] = {
      {"folder gone",
       [](const TempDir& dir) {
         dir.MakeDir("gone");
         return (dir.path() / "gone" / "ravelko.ini").string();
       }},
      {"folder is a file",
       [](const TempDir& dir) { return (dir.Write("plain", "x") / "ravelko.ini").string(); }},
  };
  for (const auto& c : cases) {
    errors_.shown.clear();
    settingsHostPath_ = c.makePath(prefix_.dir());
    TForm1* form = Create();
    // The folder is still there at creation and disappears before the close. In the second case
    // there is nothing to remove, which remove_all accepts.
    std::filesystem::remove_all(prefix_.dir().path() / "gone");
    form->show();
    EXPECT_FALSE(form->close()) << c.name;
    EXPECT_TRUE(form->closeAbandoned()) << c.name;
    EXPECT_FALSE(form->released()) << c.name;
    EXPECT_TRUE(form->isVisible()) << c.name;
    ASSERT_EQ(errors_.shown.size(), 1u) << c.name;
    EXPECT_EQ(errors_.shown[0].text, "Z:\\OPT\\RAVELKO\\RAVELKO.INI" + J(" に書き込めません"));
    EXPECT_EQ(errors_.shown[0].caption, J("送信ﾃｷｽﾄﾗﾝﾁｬ forＢolvane"));
    ProcessEventsAndDeletes();
    ASSERT_FALSE(Form1.isNull()) << c.name;
    delete form;
  }
}

// One replacement of the file per close: a write that fails part way (a full disk) leaves the old
// file whole, and a later close tries again.
TEST_F(FormCloseTest, AWriteFailingPartwayKeepsTheOldFileWhole) {
  WriteSettings("FormLeft=7\r\n");
  const std::string before = ReadSettings();
  TForm1* form = Create();
  form->SetEdit1Text("C:\\" + std::string(200, 'L'));
  // The file may not grow past 100 bytes: the new content does not fit.
  bool closed = true;
  {
    // The limit lasts for this block only. The result is kept outside so that the checks, and the
    // second close below, run without it.
    const FileSizeLimit limit(100);
    closed = form->close();
  }

  EXPECT_FALSE(closed);
  EXPECT_TRUE(form->closeAbandoned());
  EXPECT_FALSE(form->released());
  EXPECT_EQ(errors_.shown.size(), 1u);
  EXPECT_EQ(ReadSettings(), before);
  ProcessEventsAndDeletes();
  EXPECT_FALSE(Form1.isNull()) << "the window stays open";
  EXPECT_TRUE(form->close()) << "a later close writes";
  EXPECT_EQ(ReadProfileString(SettingsPath(), "Ravelko", "Bolvane"), "c:\\" + std::string(200, 'l'));
}

// The missing folder does not stop creation; it only makes the first close fail. Once the folder
// exists the same form writes and is released, though it was never shown.
TEST_F(FormCloseTest, AfterAFailedWriteTheUserCanCloseAgain) {
  settingsHostPath_ = (prefix_.dir().path() / "later" / "ravelko.ini").string();
  TForm1* form = Create();
  EXPECT_FALSE(form->close());
  prefix_.dir().MakeDir("later");
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(form->released());
  EXPECT_TRUE(std::filesystem::exists(settingsHostPath_));
}

// On POSIX systems, renaming a new file over an old one needs write access to the folder, not to
// the old file, so a read-only mode alone would not stop a replacement. The close has to refuse by
// itself and show the error.
TEST_F(FormCloseTest, AReadOnlySettingsFileStaysAsItWas) {
  WriteSettings("FormLeft=7\r\n");
  std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_read);
  const std::string before = ReadSettings();
  TForm1* form = Create();
  EXPECT_FALSE(form->close());
  EXPECT_EQ(ReadSettings(), before);
  EXPECT_EQ(errors_.shown.size(), 1u);
}

// Settings refused because another user could have prepared them: the window shows what it would
// with no settings at all, and its close shows the write error with the reason in Japanese and then
// closes (the place can never be written), the file unchanged.
TEST_F(FormCloseTest, RefusedSettingsAreNeitherReadNorWritten) {
  WriteSettings("Bolvane=c:\\planted\r\nEditor=c:\\planted\\ed.exe\r\nFontSize=14\r\n");
  const std::string before = ReadSettings();
  FormContext context = Context();
  context.settings.folder = SettingsFolder::kRefused;
  form_ = new TForm1(context);
  TForm1* form = form_.data();
  EXPECT_EQ(form->Edit1Text(), "Z:\\OPT\\RAVELKO");
  EXPECT_EQ(form->Edit2Text(), "NOTEPAD.EXE");
  EXPECT_EQ(form->fontSizePoints(), 11);
  form->show();
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->closeAbandoned());
  ASSERT_EQ(errors_.shown.size(), 1u);
  EXPECT_EQ(errors_.shown[0].text, "Z:\\OPT\\RAVELKO\\RAVELKO.INI" + J(" に書き込めません (") +
                                       RefusalTextJapanese(PlaceRefusal::kRefusedAtStart) + ")");
  EXPECT_EQ(ReadSettings(), before);
}

TEST_F(FormCloseTest, ASecondCloseAfterTheReleaseWritesNothing) {
  TForm1* form = Create();
  EXPECT_TRUE(form->close());
  std::filesystem::remove(SettingsPath());
  // No events have run since the release, so the form still exists and can be told to close again.
  // A write would bring back the file removed above.
  form->close();
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

// Through the window: each text put into the boxes as they show it comes back in them, byte for
// byte, after a close and a new start.
TEST_F(FormCloseTest, EveryTextComesBackInTheBoxesAfterACloseAndANewStart) {
  for (const SettingsTextRow& row : SettingsTextRows()) {
    SCOPED_TRACE(row.name);
    // Each row starts without a file, so a text left by the row before cannot pass for one written
    // by this one.
    std::filesystem::remove(SettingsPath());
    TForm1* form = Create();
    form->SetEdit1Text(row.logDirectory);
    form->SetEdit2Text(row.editor);
    ASSERT_EQ(form->Edit1Text(), row.logDirectory);
    ASSERT_EQ(form->Edit2Text(), row.editor);
    ASSERT_TRUE(form->close());
    ProcessEventsAndDeletes();
    TForm1* again = Create();
    EXPECT_EQ(again->Edit1Text(), row.logDirectory);
    EXPECT_EQ(again->Edit2Text(), row.editor);
    ASSERT_TRUE(again->close());
    ProcessEventsAndDeletes();
  }
}

}  // namespace
}  // namespace ravelko::testing
