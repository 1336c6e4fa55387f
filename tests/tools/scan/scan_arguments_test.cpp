/*
 * Checks how the scan tool's command line is parsed and which texts it prints. A table pairs
 * argument lists with expected results, and one loop parses each list and compares the fields that
 * matter for its action. A second test ties the help text to the usage line and pins the version
 * text.
 */
#include "tools/scan/scan_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko {
namespace {

using Action = ScanArguments::Action;

TEST(ParseScanArgumentsTest, OptionsOperandsAndTheirErrors) {
  struct Case {
    // Views onto string literals, which outlive the table; a view onto a temporary string would
    // dangle.
    std::vector<std::string_view> args;
    Action action;
    bool held = false;
    // nullopt means no editor was given, which differs from an empty text: "--editor=" expects "".
    std::optional<std::string> editor = std::nullopt;
    std::string listFile = "";
    std::string problem = "";  // of a usage error
  };
  // Rows fill the fields by position, so reordering Case breaks them; a row may stop early and
  // take the defaults, as the --help rows do.
  const Case cases[] = {
      {{"todolst2.dat"}, Action::kScan, false, std::nullopt, "todolst2.dat"},
      {{"--held", "l.dat"}, Action::kScan, true, std::nullopt, "l.dat"},
      {{"l.dat", "--held"}, Action::kScan, true, std::nullopt, "l.dat"},
      {{"--editor", "gedit -s", "l.dat"}, Action::kScan, false, "gedit -s", "l.dat"},
      {{"--editor=NOTEPAD.EXE", "--held", "l.dat"}, Action::kScan, true, "NOTEPAD.EXE", "l.dat"},
      {{"--editor=", "l.dat"}, Action::kScan, false, "", "l.dat"},
      {{"--editor", "--held", "l.dat"}, Action::kScan, false, "--held", "l.dat"},  // the text, not an option
      {{"-"}, Action::kScan, false, std::nullopt, "-"},
      {{"--", "--held"}, Action::kScan, false, std::nullopt, "--held"},
      {{"--held", "--", "-x"}, Action::kScan, true, std::nullopt, "-x"},
      // --help and --version win wherever they stand before "--".
      {{"--help"}, Action::kHelp},
      {{"--bogus", "--help"}, Action::kHelp},
      {{"--version", "--help"}, Action::kVersion},
      {{"l.dat", "--version"}, Action::kVersion},
      {{"--", "--help"}, Action::kScan, false, std::nullopt, "--help"},
      // Usage errors.
      {{}, Action::kUsageError, false, std::nullopt, "", "one LISTFILE is needed"},
      {{"--held"}, Action::kUsageError, false, std::nullopt, "", "one LISTFILE is needed"},
      {{"a.dat", "b.dat"}, Action::kUsageError, false, std::nullopt, "", "one LISTFILE is needed"},
      {{"--bogus", "l.dat"}, Action::kUsageError, false, std::nullopt, "", "unknown option --bogus"},
      {{"-h", "l.dat"}, Action::kUsageError, false, std::nullopt, "", "unknown option -h"},
      {{"-x"}, Action::kUsageError, false, std::nullopt, "", "unknown option -x"},
      {{"l.dat", "--editor"}, Action::kUsageError, false, std::nullopt, "", "--editor needs the editor text"},
      {{""}, Action::kUsageError, false, std::nullopt, "", "the LISTFILE name is empty"},
      // no abbreviations
      {{"--hel", "l.dat"}, Action::kUsageError, false, std::nullopt, "", "unknown option --hel"},
  };
  for (const Case& c : cases) {
    std::string trace;
    // Brackets show where each argument ends: "--editor", "gedit -s", "l.dat" becomes
    // [--editor][gedit -s][l.dat].
    for (std::string_view a : c.args) trace += "[" + std::string(a) + "]";
    SCOPED_TRACE(trace);
    const ScanArguments parsed = ParseScanArguments(c.args);
    EXPECT_EQ(parsed.action, c.action);
    // Help and version rows check the action alone, and a usage error adds just its message, so
    // the held, editor and list values in those rows are not compared.
    if (c.action == Action::kUsageError) {
      EXPECT_EQ(parsed.problem, c.problem);
    } else if (c.action == Action::kScan) {
      EXPECT_EQ(parsed.includeHeld, c.held);
      EXPECT_EQ(parsed.editor, c.editor);
      EXPECT_EQ(parsed.listFile, c.listFile);
    }
  }
}

TEST(ScanHelpTextTest, BeginsWithTheUsageLineAndNamesEveryOption) {
  const std::string help = ScanHelpText();
  EXPECT_TRUE(help.starts_with(ScanUsageLine()));
  // Searching for "--editor TEXT" also requires the help to show that the option takes a value.
  for (const char* option : {"--held", "--editor TEXT", "--help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // Compares the whole text, final newline included.
  EXPECT_EQ(ScanVersionText("1.2.3"), "ravelko-scan 1.2.3\n");
}

}  // namespace
}  // namespace ravelko
