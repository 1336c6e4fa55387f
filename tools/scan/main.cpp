// ravelko-scan [--held] [--editor TEXT] LISTFILE: the diagnostics tool. Reads a to-do list by host
// path, scans it as a call-up would and prints one line per candidate: the dot position, the path in
// UTF-8 and the host path of the ordinary file it names ("-" when none, or when its name is cut to
// one without a send-text extension), separated by tabs; with --editor, a fourth field for every
// candidate: the start a call-up with that stored editor text makes, or "-" and why it makes none
// (an editor that takes all files in one start shows it once, on its first file's line).
// Every field shows its control characters as pictures (text/control_picture.h).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "callup/call_up_plan.h"
#include "callup/host/host_call_up_services.h"
#include "callup/send_text_name.h"
#include "callup/todo_scanner.h"
#include "platform/common/cp932_convert.h"
#include "platform/names/dos_file.h"
#include "platform/names/dos_names.h"
#include "platform/places/platform_error.h"
#include "settings/prefix_in_use.h"
#include "text/control_picture.h"
#include "text/editor_text.h"
#include "text/host_path.h"
#include "text/short_text.h"
#include "tools/scan/display_path.h"
#include "tools/scan/editor_field.h"
#include "tools/scan/scan_arguments.h"

namespace {

constexpr int kUsageError = 2;

int Usage(const std::string& problem) {
  std::cerr << ravelko::ShownText("ravelko-scan: " + problem) << "\n"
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
  const bool includeHeld = arguments.includeHeld;
  const std::string& listFile = arguments.listFile;

  std::vector<unsigned char> list;
  try {
    list = ravelko::ReadWholeHostFile(listFile);
  } catch (const ravelko::PlatformError& error) {
    std::cerr << ravelko::ShownText(ravelko::cp932::ToUtf8(error.text())) << "。\n";
    return 1;
  }

  // The files are named through the drive map of the prefix a call-up works in: WINEPREFIX's, else
  // the one ravelko.ini keeps.
  const ravelko::DriveMap map(ravelko::JoinHost(ravelko::ChoosePrefixInUse().prefix, "dosdevices"));
  ravelko::HostCallUpServices services(map);
  ravelko::DosNameResolver resolver(map);  // the third field's own existence test, without --editor
  // --editor takes the editor text as the settings file stores it; a call-up sees it as the window's
  // edit box shows it, so it goes through the same conversion first.
  std::optional<ravelko::CallUpPlanner> planner;
  if (arguments.editor)
    planner.emplace(ravelko::CutShort(ravelko::EditorTextShown(ravelko::cp932::FromUtf8(*arguments.editor))),
                    services);
  // Each line is printed as soon as its candidate is looked at (but for the lines an editor taking
  // all files holds, see EditorFieldColumn); stdio's own buffer is the only one, and only one part
  // of the list's candidates is held at a time.
  ravelko::EditorFieldColumn editorColumn;
  std::string line;
  std::string ready;
  auto print = [&](const ravelko::TodoCandidate& candidate) {
    std::optional<ravelko::PlannedStart> planned;
    std::optional<std::string> hostPath;
    if (planner) {
      planned = planner->Next(candidate);
      hostPath = planned->hostPath;
      // A call-up does not look for a repeat again; the field still names the file it found.
      if (planned->step == ravelko::PlanStep::kSameAsBefore)
        hostPath = resolver.FindOrdinaryFile(planned->name);
    } else if (const auto name = ravelko::NameToStart(candidate.path)) {
      // A candidate the call-up would not start (cut to a name without its extension) names no file.
      hostPath = resolver.FindOrdinaryFile(*name);
    }
    line.clear();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, candidate.dotPosition).ptr;
    line.append(digits, static_cast<std::size_t>(end - digits));
    line += '\t';
    ravelko::AppendDisplayPath(candidate.path, line);
    line += '\t';
    if (hostPath)
      ravelko::AppendShownText(*hostPath, line);
    else
      line += '-';
    ready.clear();
    if (planned) {
      editorColumn.Add(line, *planned, ready);
    } else {
      ready += line;
      ready += '\n';
    }
    std::fwrite(ready.data(), 1, ready.size(), stdout);
  };
  ravelko::ScanTodoListInParts(list, includeHeld, [&](std::span<const ravelko::TodoCandidate> part) {
    for (const ravelko::TodoCandidate& candidate : part) print(candidate);
  });
  ready.clear();
  editorColumn.Finish(ready);
  std::fwrite(ready.data(), 1, ready.size(), stdout);
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
