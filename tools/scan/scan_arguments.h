// The command line of ravelko-scan, the diagnostics tool, as a plain function of its arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko {

struct ScanArguments {
  enum class Action { kScan, kHelp, kVersion, kUsageError };
  Action action = Action::kUsageError;
  bool includeHeld = false;           // --held
  std::optional<std::string> editor;  // --editor TEXT (or --editor=TEXT), in the host's UTF-8
  std::string listFile;               // the one operand: the to-do list's host path
  std::string problem;                // what is wrong, for kUsageError
};

// GNU style: options and the operand in any order, "--" ends the options, "--help" or "--version"
// anywhere wins over everything else. Exactly one list file; one that begins with '-' (other than
// "-" itself) must follow "--".
ScanArguments ParseScanArguments(const std::vector<std::string_view>& args);

// The text of --help: the usage line first, as the usage error shows it.
std::string_view ScanUsageLine();
std::string ScanHelpText();

// The text of --version.
std::string ScanVersionText(std::string_view version);

}  // namespace ravelko
