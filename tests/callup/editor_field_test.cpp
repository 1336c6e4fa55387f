/*
 * Checks how a planned start is shown as one line of shell-like text: first the quoting of single
 * words, then whole commands made by the Wine and native builders, and a failure shown as its
 * reason.
 */
#include "callup/editor_field.h"

#include <gtest/gtest.h>

namespace ravelko {
namespace {

TEST(ShellQuoted, PlainWordsStayOthersAreQuoted) {
  struct Case {
    std::string word;
    std::string shown;
  };
  // A quote inside a word closes the quotes, is escaped and opens them again. The last literal is
  // split because '\x8A' followed directly by b would be read as one longer hex escape.
  for (const Case& c :
       {Case{"/usr/bin/gedit", "/usr/bin/gedit"}, Case{"--new-window", "--new-window"},
        Case{"C:\\MAIL\\A.STX", "'C:\\MAIL\\A.STX'"}, Case{"a b", "'a b'"}, Case{"it's", "'it'\\''s'"},
        Case{"$(rm -rf ~)", "'$(rm -rf ~)'"}, Case{"", "''"}, Case{"表.txt", "'表.txt'"},
        Case{"a\nb",
             "'a\xE2\x90\x8A"
             "b'"}}) {
    EXPECT_EQ(ShellQuoted(c.word), c.shown) << c.word;
  }
}

TEST(EditorField, ThePlannedCommandOrWhyNone) {
  StartResult wine;
  wine.command = WineStartCommand("/usr/bin/wine", "/home/u/.wine", "C:\\windows\\notepad.exe", {},
                                  "C:\\MAIL\\A.STX", {{"LC_CTYPE", "C.UTF-8"}});
  EXPECT_EQ(
      EditorField(wine),
      "WINEPREFIX=/home/u/.wine LC_CTYPE=C.UTF-8 /usr/bin/wine 'C:\\windows\\notepad.exe' 'C:\\MAIL\\A.STX'");
  StartResult native;
  native.command = NativeStartCommand("/usr/bin/gedit", {"-s"}, "/home/u/a b.txt");
  EXPECT_EQ(EditorField(native), "/usr/bin/gedit -s '/home/u/a b.txt'");
  // With a failure set, the field is a dash and the reason instead of a command.
  StartResult none;
  none.failure = StartFailure::kNoWine;
  EXPECT_EQ(EditorField(none), "- " + StartFailureText(StartFailure::kNoWine, 0));
}

}  // namespace
}  // namespace ravelko
