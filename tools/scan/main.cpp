// ravelko-scan [--held] [--editor TEXT] LISTFILE: the diagnostics tool. Reads a to-do list by host
// path, scans it as a call-up would and prints one line per candidate: the dot position, the path in
// UTF-8 and the host path of the ordinary file it names ("-" when none, or when its name is cut to
// one without a send-text extension), separated by tabs; with --editor, a fourth field for every
// candidate: the start a call-up with that stored editor text makes, or "-" and why it makes none.
// Every field shows its control characters as pictures (callup/control_picture.h).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "callup/call_up_plan.h"
#include "callup/control_picture.h"
#include "callup/host/host_call_up_services.h"
#include "callup/send_text_name.h"
#include "callup/todo_scanner.h"
#include "platform/cp932_convert.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/platform_error.h"
#include "text/editor_text.h"
#include "text/short_text.h"
#include "tools/scan/display_path.h"
#include "tools/scan/editor_field.h"
#include "tools/scan/scan_arguments.h"

namespace {

constexpr int kUsageError = 2;

// Output is gathered line by line in one buffer and written out once it holds 64 KiB: a large list
// prints a line per candidate, and nothing of it needs to be kept.
class Output {
 public:
  static constexpr std::size_t kBlock = 64u * 1024u;

  Output() { text_.reserve(kBlock + 1024u); }

  // The text not yet written; a line is appended to it whole.
  std::string& text() { return text_; }

  void Append(std::string_view text) { text_.append(text); }

  void AppendNumber(std::size_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text_.append(digits, static_cast<std::size_t>(end - digits));
  }

  // Called after each line.
  void LineDone() {
    if (text_.size() >= kBlock) Flush();
  }

  // False when a write failed.
  bool Flush() {
    if (ok_ && !text_.empty()) ok_ = std::fwrite(text_.data(), 1, text_.size(), stdout) == text_.size();
    text_.clear();
    return ok_;
  }

 private:
  std::string text_;
  bool ok_ = true;
};

// How many candidates ahead the path bytes are asked for. The scan has run over the whole list
// before the first candidate is looked at, so a large list's paths have left the cache by then;
// asking for them a few candidates early lets their reads overlap instead of each waiting alone.
constexpr std::size_t kPrefetchAhead = 16;

void Prefetch(std::string_view path) {
  if (path.empty()) return;
  __builtin_prefetch(path.data());
  __builtin_prefetch(path.data() + path.size() - 1);
}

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

  const ravelko::DriveMap map = ravelko::DriveMap::FromEnvironment();
  ravelko::HostCallUpServices services(map);
  ravelko::DosNameResolver resolver(map);  // the third field's own existence test, without --editor
  // --editor takes the editor text as the settings file stores it; a call-up sees it as the window's
  // edit box shows it, so it goes through the same conversion first.
  std::optional<ravelko::CallUpPlanner> planner;
  if (arguments.editor)
    planner.emplace(ravelko::CutShort(ravelko::EditorTextShown(ravelko::cp932::FromUtf8(*arguments.editor))),
                    services);
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // the output buffer above is the only one
  Output out;
  const std::vector<ravelko::TodoCandidate> candidates = ravelko::ScanTodoList(list, includeHeld);
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    if (k + kPrefetchAhead < candidates.size()) Prefetch(candidates[k + kPrefetchAhead].path);
    const ravelko::TodoCandidate& candidate = candidates[k];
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
    out.AppendNumber(candidate.dotPosition);
    out.Append("\t");
    ravelko::AppendDisplayPath(candidate.path, out.text());
    out.Append("\t");
    if (hostPath)
      ravelko::AppendShownText(*hostPath, out.text());
    else
      out.Append("-");
    if (planned) {
      out.Append("\t");
      out.Append(ravelko::EditorField(*planned));
    }
    out.Append("\n");
    out.LineDone();
  }
  return out.Flush() ? 0 : 1;
}
