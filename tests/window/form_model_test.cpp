// The form without its window: creation from the settings (on a screen and without one), the
// close's values, the call-up command's outcome and the close's write.
#include "window/model/form_model.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "platform/common/cp932_convert.h"
#include "platform/places/profile.h"
#include "tests/support/temp_dir.h"
#include "tests/window/fake_call_up_services.h"
#include "tests/window/settings_texts.h"

namespace ravelko {
namespace {

using ravelko::testing::CallUpLog;
using ravelko::testing::FakeCallUpServices;
using ravelko::testing::TempDir;
using namespace std::string_literals;

// Follows the form's values around their whole circle: stored settings become FormValues, a
// call-up runs on them, and a close turns them back into settings and writes the file. The
// conversions are checked as tables first, then as round trips, where a loss in either direction
// shows. The call-up tests use fake services that record into a shared log, and the outcome
// decides both the error box and the automatic exit. Texts are code page 932 bytes throughout, so
// Japanese literals go through J first.
constexpr char kProgramDirectory[] = "Z:\\opt\\ravelko\\";
// The design outer size 397 x 127 on a 1024 x 768 screen.
constexpr ScreenFit kScreen{1024, 768, 397, 127};

std::string J(std::string_view utf8) {
  return cp932::Literal(utf8);
}

TEST(FormValuesFromSettingsTest, PositionOnAScreenFollowsTheStoredPositionRuleAndWithoutOneStaysAsRead) {
  struct Case {
    const char* name;
    std::int32_t left, top;
    std::optional<ScreenFit> screen;
    std::int32_t expectedLeft, expectedTop;
  };
  // Centring halves the free space and drops the fraction: (1024 - 397) / 2 gives 313 and (768 -
  // 127) / 2 gives 320. With a screen only the low 16 bits count, so 65636 becomes 100 and stays,
  // while -10 becomes 65526, lies beyond the screen and is centred. Without a screen the full
  // number must survive, or a run without a display would change the stored position.
  const Case cases[] = {
      {"defaults, screen: centred", 65535, 65535, kScreen, 313, 320},
      {"defaults, no screen: kept", 65535, 65535, std::nullopt, 65535, 65535},
      {"beyond a small screen: centred", 1500, 900, kScreen, 313, 320},
      {"beyond a small screen, no screen: kept", 1500, 900, std::nullopt, 1500, 900},
      {"on a large screen: kept", 1500, 900, ScreenFit{1920, 1080, 397, 127}, 1500, 900},
      {"negative, screen: 16 unsigned bits, centred", -10, -10, kScreen, 313, 320},
      {"negative, no screen: kept", -10, -10, std::nullopt, -10, -10},
      {"65535 + 101, screen: 100", 65636, 65636, kScreen, 100, 100},
      {"65535 + 101, no screen: kept", 65636, 65636, std::nullopt, 65636, 65636},
  };
  for (const Case& c : cases) {
    RavelkoSettings stored;
    stored.formLeft = c.left;
    stored.formTop = c.top;
    const FormValues form = FormValuesFromSettings(stored, c.screen, kProgramDirectory);
    EXPECT_EQ(form.left, c.expectedLeft) << c.name;
    EXPECT_EQ(form.top, c.expectedTop) << c.name;
  }
}

TEST(FormValuesFromSettingsTest, TextsOptionsAndFontAsTheControlsHoldThem) {
  struct Case {
    const char* name;
    RavelkoSettings stored;
    FormValues expected;  // position left out
  };
  RavelkoSettings held;
  held.bolvane = "c:\\comm\\log\\";
  held.editor = "c:\\tools\\ed.exe --New";
  held.icedFile = true;
  held.autoExit = false;
  held.fontSize = 14;
  RavelkoSettings narrowed;
  narrowed.bolvane = "c:\\" + J("予定表");  // ends in a 0x5C trail byte: no backslash to drop
  narrowed.editor = "";
  // Only the low 16 bits count here too: 65536 + 9 is taken as 9, which gives the height -12 in
  // the table below.
  narrowed.fontSize = 65536 + 9;
  // The heights match size * 96 / 72, rounded and made negative: 11 gives -15, 14 gives -19 and 9
  // gives -12. Without a stored log directory the program's own folder is used. Folders lose their
  // closing backslash and are put in upper case, and of the editor only the program is, since its
  // arguments may depend on case.
  const Case cases[] = {
      {"defaults", RavelkoSettings{}, {0, 0, "Z:\\OPT\\RAVELKO", "NOTEPAD.EXE", false, true, -15, ""}},
      {"stored", held, {0, 0, "C:\\COMM\\LOG", "C:\\TOOLS\\ED.EXE --New", true, false, -19, ""}},
      {"narrowed", narrowed, {0, 0, "C:\\" + J("予定表"), "", false, true, -12, ""}},
  };
  for (const Case& c : cases) {
    FormValues form = FormValuesFromSettings(c.stored, kScreen, kProgramDirectory);
    // kScreen centres the default position at 313, 320, while the expected rows hold 0, 0, so the
    // position is cleared before the whole values are compared.
    form.left = form.top = 0;
    EXPECT_EQ(form, c.expected) << c.name;
  }
}

// The box keeps every byte: a close writes back what creation read, also bytes without a
// character in code page 932.
TEST(EditBoxTextTest, CutAt255BytesAndEveryByteKept) {
  struct Case {
    std::string text, held;
  };
  // The limit counts bytes, not characters: 254 letters and one two-byte character make 256 bytes,
  // so the cut falls inside the character and its first byte stays.
  const Case cases[] = {
      {"", ""},
      {"C:\\" + J("ログ"), "C:\\" + J("ログ")},
      {std::string(300, 'a'), std::string(255, 'a')},
      {std::string(254, 'a') + J("表"), std::string(254, 'a') + "\x95"},  // a cut lead byte alone
      {"C:\\\xA0X", "C:\\\xA0X"},                                         // no character in cp932
      {"a\tb", "a\tb"},
  };
  for (const Case& c : cases) EXPECT_EQ(EditBoxText(c.text), c.held) << c.text;
}

TEST(SettingsFromFormTest, TextsInLowerCaseButTheEditorsArgumentsAndTheFontSizeReportedBack) {
  const FormValues form{-48, 1500, "C:\\COMM\\" + J("ログ"), "C:\\TOOLS\\ED.EXE --New", true, false, -19, ""};
  RavelkoSettings expected;
  expected.formLeft = -48;
  expected.formTop = 1500;
  expected.bolvane = "c:\\comm\\" + J("ログ");
  expected.editor = "c:\\tools\\ed.exe --New";
  expected.icedFile = true;
  expected.autoExit = false;
  // The way back from the height drops the fraction: 19 * 72 / 96 is 14.25, so 14 is stored, the
  // size that gave -19 on creation.
  expected.fontSize = 14;
  EXPECT_EQ(SettingsFromForm(form), expected);
}

// A run without a screen reads and writes the same settings: what it writes is what a new start
// reads as before, the position included.
TEST(SettingsFromFormTest, WithoutAScreenTheReadSettingsComeBackAsTheyWere) {
  // The texts are already in the form a close writes, lower case and without a closing backslash;
  // otherwise the comparison of the whole settings would fail although nothing was lost.
  RavelkoSettings stored;
  stored.formLeft = 1500;
  stored.formTop = 900;
  stored.bolvane = "c:\\comm\\log";
  stored.editor = "c:\\bin\\record.sh";
  stored.icedFile = true;
  stored.fontSize = 14;
  EXPECT_EQ(SettingsFromForm(FormValuesFromSettings(stored, std::nullopt, kProgramDirectory)), stored);
}

// Each key of the settings table goes through creation and close on its own: a key that the form
// does not carry (a new key without its mappings) comes back as its default.
TEST(SettingsFromFormTest, WithoutAScreenEachKeyComesBackAsItWasStored) {
  RavelkoSettings sample;  // a value for each key that is not its default, as a close writes it
  sample.formLeft = 1500;
  sample.formTop = -10;
  sample.bolvane = "c:\\comm\\" + J("ログ");
  sample.editor = "c:\\tools\\ed.exe --New";
  sample.icedFile = true;
  sample.autoExit = false;
  sample.fontSize = 14;
  sample.winePrefix = "/home/me/.wine";
  // The rows of the table point to fields of different types, so each key is a variant and the
  // generic lambda is compiled once for each row type.
  for (const settings::Key& key : settings::kKeys) {
    std::visit(
        [&](const auto& row) {
          // A sample equal to the fallback would pass even if the form dropped the key, so a new
          // key needs its own value in the sample above. The assertion leaves only the lambda, and
          // the loop goes on to the next key.
          ASSERT_NE(sample.*row.field, row.fallback) << row.name << ": the sample needs a value of its own";
          RavelkoSettings stored;
          stored.*row.field = sample.*row.field;
          // Only the field of this row is compared, so the empty program directory, which shapes
          // just the default log directory, plays no part.
          const RavelkoSettings written = SettingsFromForm(FormValuesFromSettings(stored, std::nullopt, ""));
          EXPECT_EQ(written.*row.field, sample.*row.field) << row.name;
        },
        key);
  }
}

class FormCallUpTest : public ::testing::Test {
 protected:
  CallUpServicesFactory Services() {
    return [log = log_]() -> std::unique_ptr<CallUpServices> {
      return std::make_unique<FakeCallUpServices>(log);
    };
  }
  FormValues Form() const { return FormValuesFromSettings(RavelkoSettings{}, kScreen, "C:\\LOG\\"); }
  std::shared_ptr<CallUpLog> log_ = std::make_shared<CallUpLog>();
};

TEST_F(FormCallUpTest, RunsOnTheFormsValuesAndReportsWhatItDid) {
  // The s suffix keeps the bytes after the \0 in the middle; a plain literal would end at A.STX.
  // B.TXT closes with \x01 instead of \0, and includeHeld is set below so that it is started as
  // well.
  log_->SetList("C:\\A.STX\0C:\\B.TXT\x01"s);
  log_->startFailure = StartFailure::kNotFound;
  FormValues form = Form();
  form.includeHeld = true;
  const CallUpOutcome outcome = RunFormCallUp(form, Services());
  // A program that does not start is no error of the call-up: both files are still tried, and the
  // failures are only listed in the report.
  EXPECT_FALSE(outcome.failed());
  EXPECT_EQ(log_->listPaths, std::vector<std::string>{"C:\\LOG\\todolst2.dat"});
  EXPECT_EQ(log_->starts, (std::vector<std::vector<std::string>>{{"NOTEPAD.EXE", "C:\\A.STX"},
                                                                 {"NOTEPAD.EXE", "C:\\B.TXT"}}));
  EXPECT_EQ(outcome.report.failedStarts.size(), 2u);
}

TEST_F(FormCallUpTest, AnErrorBecomesItsText) {
  log_->failWith = 2;
  EXPECT_EQ(RunFormCallUp(Form(), Services()).errorText, J("ファイルが見つかりません"));
  // Fails while the services are being made, before a list is read, so RunFormCallUp has to catch
  // errors of the factory too. The return type must be written out, because a body that only
  // throws would be deduced as void and not fit the factory type.
  const CallUpServicesFactory outOfMemory = []() -> std::unique_ptr<CallUpServices> {
    throw std::bad_alloc();
  };
  EXPECT_EQ(RunFormCallUp(Form(), outOfMemory).errorText, J("メモリが足りません"));
}

TEST(ClosesAfterCallUpTest, OnlyAfterACallUpThatRanToItsEndWithTheAutomaticExitOn) {
  const CallUpOutcome ran;
  CallUpOutcome failed;
  failed.errorText = "x";
  CallUpOutcome startFailed;
  // Three successful starts do not outweigh one failure: the window has to stay for the box that
  // names it.
  startFailed.report.started = 3;
  startFailed.report.failedStarts = {{"C:\\A.TXT", StartFailure::kNotFound, 0}};
  EXPECT_TRUE(ClosesAfterCallUp(ran, true));
  EXPECT_FALSE(ClosesAfterCallUp(ran, false));
  EXPECT_FALSE(ClosesAfterCallUp(failed, true));
  EXPECT_FALSE(ClosesAfterCallUp(failed, false));
  EXPECT_FALSE(ClosesAfterCallUp(startFailed, true)) << "the box keeps the window open";
  EXPECT_FALSE(ClosesAfterCallUp(startFailed, false));
}

// Which call-ups end with the error box, what it says, and that the automatic exit then does not
// happen.
TEST(CallUpBoxTextTest, AnErrorOrTheFailedStartsOneLineForEachProgramAndReason) {
  // Numbers the files C:\F0.TXT, C:\F1.TXT and so on, so equal failures always come with different
  // paths and can share a line only by reason and error number.
  const auto failures = [](std::initializer_list<std::pair<StartFailure, int>> kinds) {
    std::vector<FailedStart> failed;
    int k = 0;
    for (const auto& [failure, error] : kinds)
      failed.push_back({"C:\\F" + std::to_string(k++) + ".TXT", failure, error});
    return failed;
  };
  std::vector<FailedStart> fifty;
  for (int k = 0; k < 50; ++k)
    fifty.push_back({"C:\\F" + std::to_string(k) + ".TXT", StartFailure::kNoWine, 0});
  const std::string cannot = "エディタを起動できません: ";
  struct Case {
    const char* name;
    std::optional<std::string> errorText;
    std::size_t started;
    std::vector<FailedStart> failed;
    std::string editor;
    std::optional<std::string> box;  // UTF-8
  };
  // The box names the program alone, without quotes or arguments, and a blank editor as "". A file
  // count appears only from two files on. In TwoSystemErrors, EACCES, ENOENT, EACCES give two
  // lines: the first with a count of 2, the second without one. Lines are joined by "。" and a line
  // break, and the last one carries no "。".
  const Case cases[] = {
      {"AllStarted", std::nullopt, 2, {}, "NOTEPAD.EXE", std::nullopt},
      {"NothingFoundOrOnlyMissingFiles", std::nullopt, 0, {}, "NOTEPAD.EXE", std::nullopt},
      {"AnErrorKeepsItsText",
       J("ファイルが見つかりません"),
       0,
       {},
       "NOTEPAD.EXE",
       "ファイルが見つかりません"},
      {"OneMissingProgram", std::nullopt, 0, failures({{StartFailure::kNotFound, 0}}), "NOTEPAD.EXE",
       cannot + "NOTEPAD.EXE (プログラムが見つかりません)"},
      {"TheSameFailureForFiftyFilesIsOneLine", std::nullopt, 0, fifty, "NOTEPAD.EXE /W",
       cannot + "NOTEPAD.EXE (Windows のプログラムですが、動かす Wine がありません、ファイル 50 件)"},
      {"SomeStartedOneFailed", std::nullopt, 4, failures({{StartFailure::kSystem, ENOMEM}}), "/USR/BIN/ED",
       cannot + "/USR/BIN/ED (メモリが足りません)"},
      {"NotAProgram", std::nullopt, 0, failures({{StartFailure::kNotAProgram, 0}}), "C:\\BIN\\ED -s",
       cannot + "C:\\BIN\\ED (プログラムではありません)"},
      {"RefusedPrefix", std::nullopt, 0, failures({{StartFailure::kRefusedPrefix, 0}}), "NOTEPAD.EXE",
       cannot + "NOTEPAD.EXE (Wine のプレフィックスが自分のものではないため使えません)"},
      {"TheProgramOfAQuotedWord", std::nullopt, 0, failures({{StartFailure::kNotFound, 0}}),
       "\"C:\\PROGRAM FILES\\ED\\EDIT.EXE\" -n",
       cannot + "C:\\PROGRAM FILES\\ED\\EDIT.EXE (プログラムが見つかりません)"},
      // The system's own errors differ by errno: a line each, in the order they first failed.
      {"TwoSystemErrors", std::nullopt, 0,
       failures({{StartFailure::kSystem, EACCES},
                 {StartFailure::kSystem, ENOENT},
                 {StartFailure::kSystem, EACCES}}),
       "ED",
       cannot + "ED (アクセスが拒否されました、ファイル 2 件)。\n" + cannot +
           "ED (ファイルが見つかりません)"},
      {"AnEmptyEditor", std::nullopt, 0, failures({{StartFailure::kNotFound, 0}}), "  ",
       cannot + "\"\" (プログラムが見つかりません)"},
      {"AnErrnoWithoutAJapaneseText", std::nullopt, 0, failures({{StartFailure::kSystem, EDOM}}), "ED",
       cannot + "ED (" + std::strerror(EDOM) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallUpOutcome outcome;
    outcome.errorText = c.errorText;
    outcome.report.started = c.started;
    outcome.report.failedStarts = c.failed;
    const std::optional<std::string> box = CallUpBoxText(outcome, J(c.editor));
    EXPECT_EQ(box, c.box ? std::optional<std::string>(J(*c.box)) : std::nullopt);
    // Ties the two functions together: with the automatic exit on, the window closes exactly when
    // there is no box, so no message can vanish with it.
    EXPECT_EQ(ClosesAfterCallUp(outcome, true), !c.box.has_value());
  }
}

TEST(WriteFormSettingsTest, WritesTheSevenKeysOrGivesTheRefusedWritesText) {
  TempDir dir;
  const FormValues form{313, 320, "Z:\\OPT\\RAVELKO", "NOTEPAD.EXE", false, true, -15, ""};
  // The first path is the one opened on the host; the second is the DOS name that a failure text
  // shows to the user.
  SettingsStore store((dir.path() / "ravelko.ini").string(), "Z:\\OPT\\RAVELKO\\ravelko.ini");
  EXPECT_EQ(WriteFormSettings(store, form), std::nullopt);
  // The height -15 is written as 11, since 15 * 72 / 96 is 11.25 and the fraction is dropped.
  EXPECT_EQ(ReadProfileString(store.hostPath(), "Ravelko", "FontSize"), "11");
  EXPECT_EQ(ReadProfileString(store.hostPath(), "Ravelko", "Bolvane"), "z:\\opt\\ravelko");

  // A folder in the place of the file makes the write fail with EISDIR. Unlike a missing write
  // permission, this also stops a test run as root.
  dir.MakeDir("taken/ravelko.ini");
  SettingsStore refused((dir.path() / "taken" / "ravelko.ini").string(), "C:\\TAKEN\\ravelko.ini");
  EXPECT_EQ(WriteFormSettings(refused, form),
            (SettingsWriteFailure{"C:\\TAKEN\\ravelko.ini" + J(" に書き込めません"), EISDIR}));
}

// Each text as the box shows it comes back byte for byte through a close and a new start, and the
// file holds what reading gives back as the stored form.
TEST(FormSettingsRoundTrip, EveryTextComesBackAsTheBoxShowedIt) {
  for (const testing::SettingsTextRow& row : testing::SettingsTextRows()) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    SettingsStore store((dir.path() / "ravelko.ini").string(), "Z:\\OPT\\RAVELKO\\ravelko.ini");
    // The folder is new for each row, so this first load finds no file and gives the defaults;
    // only the two texts are then replaced.
    FormValues form = FormValuesFromSettings(LoadRavelkoSettings(store), kScreen, kProgramDirectory);
    form.logDirectory = EditBoxText(row.logDirectory);
    form.editor = EditBoxText(row.editor);
    // Makes sure the row fits the box as it stands. A text cut at 255 bytes would otherwise look
    // like a loss in the settings file.
    ASSERT_EQ(form.logDirectory, row.logDirectory);
    ASSERT_EQ(form.editor, row.editor);
    ASSERT_EQ(WriteFormSettings(store, form), std::nullopt);
    const RavelkoSettings stored = LoadRavelkoSettings(store);
    EXPECT_EQ(stored, SettingsFromForm(form));
    const FormValues again = FormValuesFromSettings(stored, kScreen, kProgramDirectory);
    // The rows hold host paths in mixed and in upper case, and both must come back, so the change
    // to lower case on a close must not lose the case of such a text.
    EXPECT_EQ(again.logDirectory, row.logDirectory);
    EXPECT_EQ(again.editor, row.editor);
    // A second close changes nothing more.
    const std::string first = testing::Slurp(store.hostPath());
    // The bytes can stay equal because the values have settled: the default position was centred
    // to 313, 320 and stored, and that position lies on the screen and is kept on the next start.
    ASSERT_EQ(WriteFormSettings(store, again), std::nullopt);
    EXPECT_EQ(testing::Slurp(store.hostPath()), first);
  }
}

}  // namespace
}  // namespace ravelko
