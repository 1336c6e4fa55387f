// The editor text's letter case: only a program word that is a DOS name or a bare name changes;
// a host path is a host file's name and keeps its case, and so do the words after the program.
#include "text/editor_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ravelko {
namespace {

struct EditorCaseRow {
  const char* name;
  std::string stored;
  std::string shown;
};

class EditorTextCase : public ::testing::TestWithParam<EditorCaseRow> {};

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
