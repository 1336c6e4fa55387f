/*
 * Checks the text that shows a planned editor start: the command with its words quoted as a shell
 * would need them, or a dash and the reason why nothing starts. Quoting is tested by itself first,
 * then whole fields built from plans filled in by hand, so no program is run.
 */
#include "tools/scan/editor_field.h"

#include <gtest/gtest.h>

#include "platform/program_start.h"

namespace ravelko {
namespace {

TEST(ShellQuoted, PlainWordsStayOthersAreQuoted) {
  struct Case {
    std::string word;
    std::string shown;
  };
  // A single quote cannot stand inside single quotes, so "it's" closes them, adds \' and opens
  // them again. Some literals are split before a 'b', which would otherwise be read as another
  // digit of the hex escape.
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
  // Environment settings come first, as a shell expects them, with the prefix ahead of the
  // additional ones.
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
    // Fresh for each case, so no command or failure is left over from the one before.
    PlannedStart none;
    none.step = c.step;
    none.plan.failure = c.failure;
    EXPECT_EQ(EditorField(none), c.field);
  }
}

}  // namespace
}  // namespace ravelko
