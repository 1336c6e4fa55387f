// What ravelko-scan --editor plans against what a call-up does: for each stored editor text and
// list, the real ravelko program runs "/a" without a display over a recording editor, and
// ravelko-scan is run on the same list with the same editor text and environment. Every start the
// tool plans is one the editor saw, with the same program and arguments (an editor that takes all
// files in one start, once); every start it says cannot be made is one the call-up reported as
// failed, for the same reason. With WINEPREFIX unset, both work in the prefix ravelko.ini keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/support/recording_editor.h"
#include "tests/support/run_command.h"
#include "tools/scan/editor_field.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ravelko::testing::ProgramRun;
using ravelko::testing::ProgramSandbox;
using ravelko::testing::RecordingEditor;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  if (start < text.size()) parts.push_back(text.substr(start));
  return parts;
}

// The list: repeats in a row and after another path, a zero-byte cut to the path before, a missing
// file, an entry on hold, a kanji name, a cut to a name without an extension, a newline in a name.
const std::string kList =
    "C:\\COMM\\SEND\\A.STX\0C:\\COMM\\SEND\\A.STX\0 C:\\COMM\\SEND\\A.STX\0REL.TXT\0"
    "C:\\COMM\\SEND\\MISSING.TXT\0C:\\COMM\\SEND\\B.TXT\x02 C:\\COMM\\SEND\\\x95\x5C.TXT\0"
    "C:\\COMM\\SE\0ND\\C.TXT\0C:\\COMM\\SEND\\A.STX\0C:\\COMM\\SEND\\A\nB.TXT\0"s;

// Cuts at 255 bytes, one still ending in an extension and one not; a network path; a drive-relative
// entry that runs back over a zero byte to the drive colon before it.
const std::string kLongName(248, 'P');
const std::string kCutList = "C:\\" + kLongName + ".TXTQ.STX\0C:\\" + kLongName +
                             "XYZ.STX\0\\\\SRV\\SHARE\\N.TXT\0"s +
                             "C:\\COMM\\SEND\\A.STX\0B.TXT\0C:\\COMM\\SEND\\B.TXT\0"s;

enum class Editor {
  kNative,
  kNativeWithWords,
  kNativeAllFiles,
  kHostPath,
  kMissing,
  kNotAProgram,
  kWindows,
  kWindowsNoWine
};

struct Case {
  const char* name;
  Editor editor;
  bool held;
  const std::string* list = &kList;
  bool prefixKept = false;  // WINEPREFIX unset, the prefix kept as ravelko.ini's WinePrefix
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class PlanDifferential : public ::testing::TestWithParam<Case> {
 protected:
  PlanDifferential() : box_(RAVELKO_PROGRAM), editor_(box_.driveC() / "bin" / "rec") {
    box_.env()["LSAN_OPTIONS"] = "suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
    box_.WriteOnC("comm/send/a.stx", "a");
    box_.WriteOnC("comm/send/B.TXT", "b");
    box_.WriteOnC("comm/send/表.txt", "c");
    box_.WriteOnC("comm/send/a\nb.txt", "d");
    box_.WriteOnC("comm/se", "not a send-text file");
    box_.WriteOnC("windows/notepad.exe", "MZ\x90");
    box_.WriteOnC(fs::path(kLongName + ".txt"), "e");
    list_ = box_.WriteOnC("comm/log/todolst2.dat", *GetParam().list);
    // The tool beside the program, as installed: it reads the program's settings.
    scan_ = box_.programDir() / "ravelko-scan";
    fs::copy_file(RAVELKO_SCAN_BINARY, scan_);
    prefix_ = box_.env()["WINEPREFIX"];
    if (GetParam().prefixKept) box_.env().erase("WINEPREFIX");
  }

  // The editor text as ravelko.ini stores it (UTF-8 here; the file is code page 932, ASCII alike).
  std::string StoredEditor(Editor editor) {
    switch (editor) {
      case Editor::kNative:
        return "c:\\bin\\rec";
      case Editor::kNativeWithWords:
        return "c:\\bin\\REC --Flag 'x y'";
      case Editor::kNativeAllFiles:
        return "c:\\bin\\rec -a %F --end";
      case Editor::kHostPath:
        return editor_.script().string();
      case Editor::kMissing:
        return "c:\\bin\\missing.exe -n";
      case Editor::kNotAProgram:
        return "c:\\comm\\send\\a.stx";
      case Editor::kWindows:
        box_.env()["WINELOADER"] = editor_.script().string();
        return "notepad.exe /w";
      case Editor::kWindowsNoWine:
        box_.env()["PATH"] = (box_.dir().path() / "no-wine-here").string();
        return "notepad.exe";
    }
    return {};
  }

  // ravelko-scan's lines for the list, run in the program's environment and nothing else.
  std::vector<std::string> ScanLines(const std::string& editor, bool held) {
    std::vector<std::string> argv{"/usr/bin/env", "-i"};
    for (const auto& [key, value] : box_.env()) argv.push_back(key + "=" + value);
    argv.push_back(scan_.string());
    if (held) argv.push_back("--held");
    argv.insert(argv.end(), {"--editor", editor, list_.string()});
    const testing::CommandResult result = testing::RunCommand(argv);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return Split(result.output, '\n');
  }

  ProgramSandbox box_;
  RecordingEditor editor_;
  fs::path list_;
  fs::path scan_;
  std::string prefix_;  // the sandbox's Wine prefix
};

TEST_P(PlanDifferential, TheToolsPlannedStartsAreTheStartsTheEditorSees) {
  const Case& c = GetParam();
  const std::string editor = StoredEditor(c.editor);
  std::ofstream(box_.settingsFile(), std::ios::binary)
      << "[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=" << editor << "\r\nIcedFile=" << (c.held ? 1 : 0)
      << "\r\n";
  if (c.prefixKept) std::ofstream(box_.settingsFile(), std::ios::app) << "WinePrefix=" << prefix_ << "\r\n";

  const std::vector<std::string> lines = ScanLines(editor, c.held);
  std::vector<std::string> planned;          // each planned start's arguments after the program
  std::vector<std::string> plannedFailures;  // "PATH: reason" of each start that cannot be made
  std::size_t inStartAbove = 0;              // files joined into the start of a line above
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = Split(line, '\t');
    ASSERT_EQ(fields.size(), 4u) << line;
    const std::string& field = fields[3];
    if (field == kSameStartAsAbove) {
      EXPECT_FALSE(planned.empty()) << line;
      ++inStartAbove;
      continue;
    }
    if (field.starts_with("- ")) {
      const std::string reason = field.substr(2);
      if (reason != "same as the path before" && reason != "no such file" &&
          reason != "not a send-text name after the cut") {
        plannedFailures.push_back(fields[1].substr(0, fields[1].find("␀")) + ": " + reason);
      }
      continue;
    }
    // A start: the environment set for it, the program, its arguments (as the tool quotes them).
    std::vector<std::string> words = Split(field, ' ');
    std::string prefix;
    // Every leading NAME=value word is the environment the start sets (WINEPREFIX, the locale).
    const auto isAssignment = [](const std::string& word) {
      const std::size_t equals = word.find('=');
      return equals != std::string::npos && equals > 0 &&
             word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789") == equals;
    };
    while (!words.empty() && isAssignment(words.front())) {
      if (words.front().starts_with("WINEPREFIX=")) prefix = words.front().substr(11);
      words.erase(words.begin());
    }
    ASSERT_FALSE(words.empty()) << line;
    EXPECT_EQ(words.front(), ShellQuoted(editor_.script().string())) << line;
    if (c.editor == Editor::kWindows) {
      EXPECT_EQ(prefix, prefix_) << line;
    }
    // The rest as it stands: a quoted argument may hold a blank ('x y').
    planned.push_back(field.substr(field.find(words.front()) + words.front().size()));
  }
  if (c.editor == Editor::kNativeAllFiles) {
    // One start for the files of the whole list, shown on the line of the first.
    EXPECT_EQ(planned.size(), 1u);
    EXPECT_GT(inStartAbove, 0u);
  } else {
    EXPECT_EQ(inStartAbove, 0u);
  }
  // The kept prefix is the one whose drive map names the files: through another, none is found.
  if (c.prefixKept) {
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return Split(line, '\t').at(2) != "-";
    })) << ::testing::PrintToString(lines);
  }

  ProgramRun run = box_.Start({"/a"});
  const std::optional<int> status = run.Wait();
  const std::string errors = run.Stderr();
  EXPECT_EQ(status, plannedFailures.empty() ? 0 : 3) << errors;

  // The starts the editor saw, written as the tool writes a start's arguments.
  std::vector<std::string> seen;
  for (const RecordingEditor::Run& editorRun : editor_.WaitForRuns(planned.size())) {
    std::string rest;
    for (const std::string& arg : editorRun.args) rest += " " + ShellQuoted(arg);
    seen.push_back(rest);
  }
  std::sort(planned.begin(), planned.end());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, planned);

  // The failed starts the call-up reported, as "PATH: reason"; the prefix a line names after a
  // program not found through the drive map is the run's, which the tool does not print.
  std::vector<std::string> failed;
  const std::string prefixNote = " (Wine prefix: " + prefix_ + ")";
  for (std::string line : Split(errors, '\n')) {
    const std::size_t forAt = line.find("\" for ");
    ASSERT_NE(forAt, std::string::npos) << line;
    if (line.ends_with(prefixNote)) line.resize(line.size() - prefixNote.size());
    failed.push_back(line.substr(forAt + 6));
  }
  EXPECT_EQ(failed, plannedFailures);
}

INSTANTIATE_TEST_SUITE_P(
    EditorsAndLists, PlanDifferential,
    ::testing::Values(Case{"Native", Editor::kNative, false}, Case{"NativeHeld", Editor::kNative, true},
                      Case{"NativeWithWords", Editor::kNativeWithWords, true},
                      Case{"NativeAllFiles", Editor::kNativeAllFiles, true},
                      Case{"NativeAllFilesOnCuts", Editor::kNativeAllFiles, false, &kCutList},
                      Case{"HostPath", Editor::kHostPath, false}, Case{"Missing", Editor::kMissing, true},
                      Case{"NotAProgram", Editor::kNotAProgram, false},
                      Case{"WindowsThroughWine", Editor::kWindows, true},
                      Case{"WindowsWithoutWine", Editor::kWindowsNoWine, false},
                      Case{"NativeOnCuts", Editor::kNative, false, &kCutList},
                      Case{"WindowsOnCuts", Editor::kWindows, false, &kCutList},
                      Case{"MissingOnCuts", Editor::kMissing, false, &kCutList},
                      Case{"NativeInTheKeptPrefix", Editor::kNative, true, &kList, true},
                      Case{"WindowsInTheKeptPrefix", Editor::kWindows, true, &kList, true},
                      Case{"AllFilesInTheKeptPrefix", Editor::kNativeAllFiles, false, &kCutList, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ravelko
