/*
 * Turns the command line into a ScanArguments for main to switch on, and builds the usage, help
 * and version texts. Parsing makes two passes: one looks for a help or version request, the next
 * reads options and gathers operands. Nothing is printed or opened here; a mistake comes back as a
 * result whose problem text the caller shows.
 */
#include "tools/scan/scan_arguments.h"

#include <utility>

namespace ravelko {
namespace {

ScanArguments Only(ScanArguments::Action action) {
  ScanArguments parsed;
  parsed.action = action;
  return parsed;
}

// The action needs no setting: a fresh ScanArguments already holds kUsageError.
ScanArguments UsageError(std::string problem) {
  ScanArguments parsed;
  parsed.problem = std::move(problem);
  return parsed;
}

}  // namespace

ScanArguments ParseScanArguments(const std::vector<std::string_view>& args) {
  using Action = ScanArguments::Action;
  // Runs before any option is checked, so "--bad --help" still gives the help. Option values are
  // not told apart: "--editor --help" gives it too.
  for (std::string_view arg : args) {
    if (arg == "--") break;
    if (arg == "--help") return Only(Action::kHelp);
    if (arg == "--version") return Only(Action::kVersion);
  }
  ScanArguments parsed;
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // An empty argument also lands here and is refused below.
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--held") {
      parsed.includeHeld = true;
    } else if (arg == "--editor") {
      if (i + 1 == args.size()) return UsageError("--editor needs the editor text");
      // Takes the next argument whatever it looks like, so "--editor --held" stores "--held" as
      // the text.
      parsed.editor = std::string(args[++i]);
    } else if (arg.starts_with("--editor=")) {
      // 9 is the length of "--editor="; with nothing after it the text is empty but still set.
      parsed.editor = std::string(arg.substr(9));
    } else {
      return UsageError("unknown option " + std::string(arg));
    }
  }
  if (operands.size() != 1) return UsageError("one LISTFILE is needed");
  if (operands[0].empty()) return UsageError("the LISTFILE name is empty");
  parsed.listFile = std::string(operands[0]);
  // Set last, once every check has passed.
  parsed.action = Action::kScan;
  return parsed;
}

std::string_view ScanUsageLine() {
  return "usage: ravelko-scan [--held] [--editor TEXT] LISTFILE\n";
}

std::string ScanHelpText() {
  std::string text(ScanUsageLine());
  text +=
      "Shows what a ravelko call-up would find in a Bolvane to-do list (todolst2.dat).\n"
      "Prints one line per candidate, fields separated by tabs: the position of the path's\n"
      "final dot in the list, the path (UTF-8), and the host file it names or \"-\".\n"
      "\n"
      "  --held         include the entries on hold\n"
      "  --editor TEXT  add a fourth field to every candidate: the program and arguments\n"
      "                 a call-up with the editor TEXT (as ravelko.ini stores it) starts\n"
      "                 (shell-quoted for reading only), or \"-\" and why it starts none\n"
      "  --help         show this help and exit\n"
      "  --version      show the version and exit\n"
      "\n"
      "Exit status: 0 when the list was read, 1 when it could not be read, 2 for wrong\n"
      "arguments. See ravelko-scan(1).\n";
  return text;
}

std::string ScanVersionText(std::string_view version) {
  return "ravelko-scan " + std::string(version) + "\n";
}

}  // namespace ravelko
