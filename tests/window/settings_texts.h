// Texts for the two edit boxes, each as the box shows it, that must come back byte for byte through
// a close and a new start: the settings file keeps what the box held, whatever bytes it has.
#pragma once

#include <string>
#include <vector>

#include "platform/common/cp932_convert.h"

namespace ravelko::testing {

struct SettingsTextRow {
  std::string name;
  std::string logDirectory;  // Edit1, as shown
  std::string editor;        // Edit2, as shown
};

inline std::vector<SettingsTextRow> SettingsTextRows() {
  auto J = [](const char* utf8) { return cp932::Literal(utf8); };
  return {
      {"HostPathsMixedCase", "/home/Me/Bolvane Log", "/home/Me/bin/MyEd --New-Window"},
      {"HostPathsUpperCase", "/HOME/ME/LOG", "/USR/BIN/ED"},
      {"QuotedHostPath", "/", "\"/home/me/My Ed/Ed\" -X"},
      {"QuotedDosPathWithBlanks", "C:\\PROGRAM FILES\\LOG", "\"C:\\PROGRAM FILES\\ED\\EDIT.EXE\""},
      {"QuotedDosPathAndArguments", "\"C:\\MY LOGS\"", "\"C:\\PROGRAM FILES\\ED\\EDIT.EXE\" -n"},
      {"BlanksAtTheEnds", " C:\\LOG ", "  NOTEPAD.EXE  "},
      {"TabsAtTheEnds", "\tC:\\LOG", "ED.EXE\t"},
      {"SingleQuotesAtTheEnds", "'C:\\LOG'", "'C:\\X.EXE'"},
      {"DoubleQuotesAtTheEnds", "\"C:\\LOG\"", "\"ED\" \"X\""},
      {"EqualsAndSemicolons", "C:\\A=B;C", "ED.EXE /X=1;2 ;c"},
      {"KanjiWithBackslashTrailBytes", "C:\\" + J("予定表"), "C:\\" + J("ソフト\\表") + ".EXE " + J("能")},
      {"UnmappedSingleBytes", "C:\\\xA0\x80", "\xFD\xFE\xFF.EXE"},
      {"UnmappedUtf8", "C:\\\xEF\xBC\xA1", "ED \xEF\xBC\xA1"},
      {"LeadByteWithInvalidTrail", "C:\\\xEF\x40X", "\xEF\x40.EXE"},
      {"DoubleMappedKanji", "C:\\\xED\x40", "\xFA\x54.EXE"},
      {"LoneLeadByteAtTheEnd", "C:\\LOG\x81", "ED \x81"},
  };
}

}  // namespace ravelko::testing
