// ravelko-scan [--held] [--editor TEXT] LISTFILE: the diagnostics tool. Reads a to-do list by host
// path, scans it as a call-up would and prints one line per candidate: the dot position, the path in
// UTF-8 and the host path of the ordinary file it names ("-" when none, or when a call-up would not
// start it), separated by tabs.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "callup/scan_arguments.h"
#include "callup/send_text_name.h"
#include "callup/todo_scanner.h"
#include "platform/cp932.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/platform_error.h"

namespace {

constexpr int kUsageError = 2;

// The path for one line of output: control bytes (a path may run back over zero bytes and line
// breaks) are shown as the Unicode control pictures, so each candidate stays one line.
std::string DisplayPath(std::string_view path) {
  std::string shown;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= path.size(); ++k) {
    const bool atEnd = k == path.size();
    const auto byte = atEnd ? 0u : static_cast<unsigned char>(path[k]);
    if (!atEnd && byte >= 0x20 && byte != 0x7F) continue;
    // Control bytes are never the second byte of a double-byte character, so the cut is clean.
    shown += ravelko::cp932::ToUtf8(path.substr(start, k - start));
    if (!atEnd) {
      const unsigned picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
      shown += static_cast<char>(0xE0 | (picture >> 12));
      shown += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
      shown += static_cast<char>(0x80 | (picture & 0x3F));
    }
    start = k + 1;
  }
  return shown;
}

int Usage(const std::string& problem) {
  std::cerr << "ravelko-scan: " << problem << "\n"
            << ravelko::ScanUsageLine() << "Try 'ravelko-scan --help' for more information.\n";
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  using Action = ravelko::ScanArguments::Action;
  const ravelko::ScanArguments arguments =
      ravelko::ParseScanArguments(std::vector<std::string_view>(argv + 1, argv + argc));
  switch (arguments.action) {
    case Action::kHelp:
      std::cout << ravelko::ScanHelpText() << std::flush;
      return std::cout ? 0 : 1;
    case Action::kVersion:
      std::cout << ravelko::ScanVersionText(RAVELKO_VERSION) << std::flush;
      return std::cout ? 0 : 1;
    case Action::kUsageError:
      return Usage(arguments.problem);
    case Action::kScan:
      break;
  }
  // The fourth field is printed by the editor resolution of a call-up, which this tool does not
  // have yet.
  if (arguments.editor) return Usage("--editor is not available in this build");
  const bool includeHeld = arguments.includeHeld;
  const std::string& listFile = arguments.listFile;

  std::vector<unsigned char> list;
  try {
    list = ravelko::ReadWholeHostFile(listFile);
  } catch (const ravelko::PlatformError& error) {
    std::cerr << ravelko::cp932::ToUtf8(error.text()) << "。\n";
    return 1;
  }

  const ravelko::DriveMap map = ravelko::DriveMap::FromEnvironment();
  ravelko::DosNameResolver resolver(map);
  std::string out;
  for (const ravelko::TodoCandidate& candidate : ravelko::ScanTodoList(list, includeHeld)) {
    // A candidate the call-up would not start (cut to a name without its extension) names no file.
    const auto name = ravelko::NameToStart(candidate.path);
    const auto hostPath = name ? resolver.FindOrdinaryFile(std::string(*name)) : std::nullopt;
    out += std::to_string(candidate.dotPosition);
    out += '\t';
    out += DisplayPath(candidate.path);
    out += '\t';
    out += hostPath ? *hostPath : "-";
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
