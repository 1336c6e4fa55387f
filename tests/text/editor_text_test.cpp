// The editor text's letter case: only a program word that is a DOS name or a bare name changes;
// a host path is a host file's name and keeps its case, and so do the words after the program.
#include "text/editor_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ravelko {
namespace {

struct EditorCaseRow {
  // Becomes the end of the test's name, so GoogleTest needs it to be unique and made of letters,
  // digits and underscores.
  const char* name;
  // The program word stands here in lower case unless it is a host path. A mixed "Ed" could not
  // pass: it would be shown as "ED" and come back as "ed".
  std::string stored;
  std::string shown;
};

class EditorTextCase : public ::testing::TestWithParam<EditorCaseRow> {};

// Each row runs in both directions, so its two texts must be exact inverses, blanks and quotes
// included.
TEST_P(EditorTextCase, OnlyADosOrBareProgramWordChangesCase) {
  EXPECT_EQ(EditorTextShown(GetParam().stored), GetParam().shown);
  EXPECT_EQ(EditorTextStored(GetParam().shown), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EditorTextCase,
    ::testing::Values(EditorCaseRow{"Default", "notepad.exe", "NOTEPAD.EXE"},
                      EditorCaseRow{"Options", "gedit --new-window +1", "GEDIT --new-window +1"},
                      EditorCaseRow{"LeadingAndDoubleBlanksKept", "  ed  -X", "  ED  -X"},
                      EditorCaseRow{"QuotedWord", "\"c:\\a b\\ed.exe\" /N", "\"C:\\A B\\ED.EXE\" /N"},
                      // The second byte of 'ソ' (0x83 0x5C) is no letter and never changes.
                      EditorCaseRow{"DoubleByte",
                                    "c:\\\x83\x5C"
                                    "ed.exe Ab",
                                    "C:\\\x83\x5C"
                                    "ED.EXE Ab"},
                      EditorCaseRow{"Empty", "", ""},
                      // A host path names a host file, whose case is part of its name.
                      EditorCaseRow{"HostPathLower", "/usr/bin/gedit", "/usr/bin/gedit"},
                      EditorCaseRow{"HostPathMixed", "/home/me/bin/MyEd --New", "/home/me/bin/MyEd --New"},
                      EditorCaseRow{"HostPathUpper", "/OPT/ED/ED", "/OPT/ED/ED"},
                      EditorCaseRow{"HostPathAfterBlanks", "  /home/Me/ed", "  /home/Me/ed"},
                      EditorCaseRow{"QuotedHostPath", "\"/home/me/My Ed/Ed\" -X", "\"/home/me/My Ed/Ed\" -X"},
                      // A '/' later in a DOS or bare word does not make it a host path.
                      EditorCaseRow{"SlashInsideADosName", "c:/tools/ed.exe", "C:/TOOLS/ED.EXE"},
                      EditorCaseRow{"SlashAsAnArgument", "ed /Home/x", "ED /Home/x"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ravelko

namespace ravelko {
namespace {

using Words = std::vector<std::string>;

// The result holds only the words to add, not the whole command line. "vim.gtk3" counts as vim,
// but "mousepad-x" is not taken for mousepad, so a matching beginning alone is not enough.
TEST(EncodingArgumentsTest, EachEditorsOwnOptionUnlessItsWordsGiveAnEncoding) {
  struct Case {
    const char* program;
    // An encoding may be given as one word ("--encoding=UTF-8"), as two ("-e", "EUC-JP"), or
    // inside an editor command such as "+set fenc=latin1". A word like "-p" says nothing of
    // encodings, so the option is still added.
    Words arguments;
    // Empty in two cases: the words already give an encoding, or no option is known for the
    // program.
    Words expected;
  };
  // Vim runs a --cmd command before it loads any vimrc file.
  const Words vimWords{"--cmd", "set fileencodings=cp932"};
  const Case cases[] = {
      {"mousepad", {}, {"--encoding=SHIFT_JIS"}},
      {"MOUSEPAD", {"--new-window"}, {"--encoding=SHIFT_JIS"}},  // found with letter case ignored
      {"mousepad", {"--encoding=UTF-8"}, {}},
      {"mousepad", {"-e", "EUC-JP"}, {}},
      {"gedit", {}, {"--encoding=CP932"}},
      {"gedit", {"--encoding", "UTF-8"}, {}},
      {"pluma", {}, {"--encoding=CP932"}},
      {"xed", {}, {"--encoding=CP932"}},
      {"kate", {}, {"--encoding=Shift_JIS"}},
      {"kwrite", {"-e", "UTF-8"}, {}},
      {"vim", {}, vimWords},
      {"vim.gtk3", {"-p"}, vimWords},
      {"gvim", {}, vimWords},
      {"vim", {"--cmd", "set fencs=utf-8"}, {}},
      {"vim", {"+set fenc=latin1"}, {}},
      {"emacs", {}, {"--eval", "(prefer-coding-system 'japanese-cp932)"}},
      {"emacs", {"--eval", "(prefer-coding-system 'utf-8)"}, {}},
      {"geany", {}, {}},  // its command line takes no encoding
      {"nano", {}, {}},
      {"mousepad-x", {}, {}},
      {"notepad.exe", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodingArguments(c.program, c.arguments), c.expected) << c.program;
}

// Without a field code for files the words pass through untouched, so even "%%" and "%i" stay.
// With one, "%%" becomes "%", the codes %i, %c and %k vanish, and a word they leave empty goes
// too: "%c%k" disappears, while "--icon%i" leaves "--icon".
TEST(PlaceFilesTest, FieldCodesPutTheFilesWhereTheyStandAndWithoutOneTheyFollow) {
  struct Case {
    const char* name;
    Words arguments;
    Words files;
    // kAll needs %F or %U as a word of its own; inside a longer word, as in "--files=%F", it takes
    // one file and counts as kOne, like %f and %u.
    FilePlacing placing;
    Words expected;
  };
  // Only the kAll rows get two files. %U also puts in plain paths, not file: URLs.
  const Words two{"/a/1.STX", "/a/2.STX"};
  const Case cases[] = {
      {"no code", {"--new-window"}, {"/a/1.STX"}, FilePlacing::kNone, {"--new-window", "/a/1.STX"}},
      {"no code keeps percent signs",
       {"100%", "%%", "%i"},
       {"/a/1.STX"},
       FilePlacing::kNone,
       {"100%", "%%", "%i", "/a/1.STX"}},
      {"all files", {"%F"}, two, FilePlacing::kAll, two},
      {"all files as URLs",
       {"-n", "%U", "--end"},
       two,
       FilePlacing::kAll,
       {"-n", "/a/1.STX", "/a/2.STX", "--end"}},
      {"one file at its place", {"%f", "+1"}, {"/a/1.STX"}, FilePlacing::kOne, {"/a/1.STX", "+1"}},
      {"one file within a word", {"--file=%f"}, {"/a/1.STX"}, FilePlacing::kOne, {"--file=/a/1.STX"}},
      {"%u is %f", {"%u"}, {"/a/1.STX"}, FilePlacing::kOne, {"/a/1.STX"}},
      {"%F within a word is one file", {"--files=%F"}, {"/a/1.STX"}, FilePlacing::kOne, {"--files=/a/1.STX"}},
      {"%% and dropped codes",
       {"%f", "%%done", "%i", "%c%k", "--icon%i"},
       {"/a/1.STX"},
       FilePlacing::kOne,
       {"/a/1.STX", "%done", "--icon"}},
      {"other codes and a lone % stay",
       {"%f", "%x", "50%"},
       {"/a/1.STX"},
       FilePlacing::kOne,
       {"/a/1.STX", "%x", "50%"}},
      {"%%f is no field code", {"%%f"}, {"/a/1.STX"}, FilePlacing::kNone, {"%%f", "/a/1.STX"}},
      {"a percent sign in a file stays", {"%f"}, {"/a/100%f.STX"}, FilePlacing::kOne, {"/a/100%f.STX"}},
  };
  for (const Case& c : cases) {
    // The words are read from left to right, so in "%%f" the first two signs pair up and the f is
    // plain text. The placing is then kNone and the file goes to the end.
    EXPECT_EQ(FilePlacingOf(c.arguments), c.placing) << c.name;
    // A file's own name is not searched for codes once it is put in: "/a/100%f.STX" comes out
    // unchanged.
    EXPECT_EQ(PlaceFiles(c.arguments, c.files), c.expected) << c.name;
  }
}

// The count is the index of the first file in the finished list, not of the code in the given
// words. For {"%i", "-n", "%U", "x"} the code stands at index 2, but the dropped "%i" makes the
// place 1.
TEST(AllFilesPlaceTest, CountsTheWordsPlacedBeforeTheFiles) {
  EXPECT_EQ(AllFilesPlace({"%F"}), 0u);
  EXPECT_EQ(AllFilesPlace({"--encoding=CP932", "-n", "%F"}), 2u);
  EXPECT_EQ(AllFilesPlace({"%i", "-n", "%U", "x"}), 1u);  // %i goes
  // Only a word emptied by a dropped code disappears; one that was empty from the start is passed
  // on and counted.
  EXPECT_EQ(AllFilesPlace({"", "%F"}), 1u);               // an empty word stays a word
}

}  // namespace
}  // namespace ravelko
