/*
 * Checks how a planned editor start becomes the text of one output field: first the quoting of
 * single words, then a whole command or a reason beginning with "- ", then a column of such fields
 * over several candidates. The column takes plans in order through Add and ends with Finish, since
 * a start that takes all files is not complete until the last candidate has been seen.
 */
#include "tools/scan/editor_field.h"

#include <gtest/gtest.h>

#include "platform/programs/program_start.h"

namespace ravelko {
namespace {

TEST(ShellQuoted, PlainWordsStayOthersAreQuoted) {
  struct Case {
    std::string word;
    std::string shown;
  };
  // A single quote cannot stand inside single quotes, so it's closes the quoting, adds \' and
  // opens it again. An empty word needs '' or it would vanish from the command. The literals are
  // split after \x8A and \x9B because a following b would be read as one more hex digit.
  for (const Case& c :
       {Case{"/usr/bin/gedit", "/usr/bin/gedit"}, Case{"--new-window", "--new-window"},
        Case{"C:\\MAIL\\A.STX", "'C:\\MAIL\\A.STX'"}, Case{"a b", "'a b'"}, Case{"it's", "'it'\\''s'"},
        Case{"$(rm -rf ~)", "'$(rm -rf ~)'"}, Case{"", "''"}, Case{"表.txt", "'表.txt'"},
        Case{"a\nb",
             "'a\xE2\x90\x8A"
             "b'"},
        // A terminal's commands stay out of the field: ESC and BEL, and a C1 control (CSI).
        Case{"\x1B]0;x\a", "'␛]0;x␇'"},
        Case{"a\xC2\x9B"
             "b",
             "'a<U+009B>b'"}}) {
    EXPECT_EQ(ShellQuoted(c.word), c.shown) << c.word;
  }
}

TEST(EditorField, ThePlannedCommandOrWhyNone) {
  PlannedStart wine;
  wine.step = PlanStep::kStart;
  wine.plan.command = WineStartCommand("/usr/bin/wine", "/home/u/.wine", "C:\\windows\\notepad.exe", {},
                                       "C:\\MAIL\\A.STX", {{"LC_CTYPE", "C.UTF-8"}});
  EXPECT_EQ(
      EditorField(wine),
      "WINEPREFIX=/home/u/.wine LC_CTYPE=C.UTF-8 /usr/bin/wine 'C:\\windows\\notepad.exe' 'C:\\MAIL\\A.STX'");
  PlannedStart native;
  native.step = PlanStep::kStart;
  native.plan.command = NativeStartCommand("/usr/bin/gedit", {"-s"}, "/home/u/a b.txt");
  EXPECT_EQ(EditorField(native), "/usr/bin/gedit -s '/home/u/a b.txt'");

  struct Case {
    PlanStep step;
    StartFailure failure;
    std::string field;
  };
  for (const Case& c :
       {Case{PlanStep::kSameAsBefore, StartFailure::kNone, "- same as the path before"},
        Case{PlanStep::kNoSuchFile, StartFailure::kNone, "- no such file"},
        Case{PlanStep::kNotSendTextName, StartFailure::kNone, "- not a send-text name after the cut"},
        Case{PlanStep::kCannotStart, StartFailure::kNotFound, "- program not found"},
        Case{PlanStep::kCannotStart, StartFailure::kNoWine,
             "- " + StartFailureText(StartFailure::kNoWine, 0)}}) {
    // Only the step and the failure are set, so the field cannot come from a command. The kNoWine
    // row takes its wording from StartFailureText, while the other rows fix theirs here.
    PlannedStart none;
    none.step = c.step;
    none.plan.failure = c.failure;
    EXPECT_EQ(EditorField(none), c.field);
  }
}

// Each candidate's plan (a start that joins with the others when `joins`) and the editor fields the
// column gives, line by line, with what is ready after each line.
TEST(EditorFieldColumn, AnEditorTakingAllFilesShowsItsOneStartOnTheFirstFilesLine) {
  const auto start = [](const char* file, bool joins) {
    PlannedStart planned;
    planned.step = PlanStep::kStart;
    planned.plan.command.argv = {"/usr/bin/mousepad", "--encoding=CP932", file, "--x"};
    planned.plan.takesAllFiles = joins;
    // The file's place in argv, counting the program as 0. A joined start puts later files right
    // after it and before --x, giving /a /b '/c d' --x.
    planned.plan.fileIndex = 2;
    return planned;
  };
  PlannedStart missing;
  missing.step = PlanStep::kNoSuchFile;
  PlannedStart repeat;
  repeat.step = PlanStep::kSameAsBefore;
  PlannedStart cannot;
  cannot.step = PlanStep::kCannotStart;
  cannot.plan.failure = StartFailure::kNotFound;

  struct Line {
    PlannedStart planned;
    const char* readyAfter;  // what the column has printed once this line is added
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;
    const char* printed;  // all lines after Finish
  };
  const Case cases[] = {
      {"one start per file prints at once",
       {{missing, "1\t- no such file\n"},
        {start("/a", false), "2\t/usr/bin/mousepad --encoding=CP932 /a --x\n"},
        {start("/b", false), "3\t/usr/bin/mousepad --encoding=CP932 /b --x\n"}},
       "1\t- no such file\n2\t/usr/bin/mousepad --encoding=CP932 /a --x\n"
       "3\t/usr/bin/mousepad --encoding=CP932 /b --x\n"},
      {"all files in one start on the first file's line",
       {{missing, "1\t- no such file\n"},
        {start("/a", true), ""},
        {repeat, ""},
        {start("/b", true), ""},
        {cannot, ""},
        {start("/c d", true), ""}},
       "1\t- no such file\n2\t/usr/bin/mousepad --encoding=CP932 /a /b '/c d' --x\n"
       "3\t- same as the path before\n4\t+ same start as above\n5\t- program not found\n"
       "6\t+ same start as above\n"},
      {"one file alone", {{start("/a", true), ""}}, "1\t/usr/bin/mousepad --encoding=CP932 /a --x\n"},
      {"nothing started", {{missing, "1\t- no such file\n"}}, "1\t- no such file\n"},
  };
  for (const Case& c : cases) {
    EditorFieldColumn column;
    std::string printed;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      // Empty for each Add, so the check sees just what this line released. Finish then gives what
      // was held back, which is nothing when no start joined.
      std::string ready;
      column.Add(std::to_string(i + 1), c.lines[i].planned, ready);
      EXPECT_EQ(ready, c.lines[i].readyAfter) << c.name << ", line " << i + 1;
      printed += ready;
    }
    std::string ready;
    column.Finish(ready);
    printed += ready;
    EXPECT_EQ(printed, c.printed) << c.name;
  }
}

}  // namespace
}  // namespace ravelko
