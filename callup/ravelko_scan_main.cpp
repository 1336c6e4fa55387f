// ravelko-scan [--held] [--editor TEXT] LISTFILE: the diagnostics tool. Reads a to-do list by host
// path, scans it as a call-up would and prints one line per candidate: the dot position, the path in
// UTF-8 and the host path of the ordinary file it names ("-" when none, or when a call-up would not
// start it), separated by tabs; with --editor, a fourth field for each file found: what a call-up
// with that editor text would start.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "callup/control_picture.h"
#include "callup/editor_field.h"
#include "callup/scan_arguments.h"
#include "callup/send_text_name.h"
#include "callup/todo_scanner.h"
#include "platform/cp932_convert.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/platform_error.h"

namespace {

constexpr int kUsageError = 2;

// Output goes through one buffer of 64 KiB, written out whenever it is full: a large list prints
// a line per candidate, and nothing of it needs to be kept.
class Output {
 public:
  void Put(std::string_view text) {
    if (text.size() > sizeof buffer_ - used_) Flush();
    if (text.size() > sizeof buffer_) {
      Write(text);
      return;
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
  }

  // False when a write failed.
  bool Flush() {
    Write(std::string_view(buffer_, used_));
    used_ = 0;
    return ok_;
  }

 private:
  void Write(std::string_view text) {
    if (ok_ && !text.empty()) ok_ = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  }

  char buffer_[64u * 1024u];
  std::size_t used_ = 0;
  bool ok_ = true;
};

Output out;

void Put(std::string_view text) {
  out.Put(text);
}

// Prints the path for one line of output: control bytes (a path may run back over zero bytes and
// line breaks) are shown as the Unicode control pictures, so each candidate stays one line. The
// path is converted once; control bytes convert to themselves and no byte of a multi-byte UTF-8
// character is below 0x80, so they are found in the converted text.
void PutDisplayPath(std::string_view path) {
  const std::string utf8 = ravelko::cp932::ToUtf8(path);
  std::size_t start = 0;
  for (std::size_t k = 0; k < utf8.size(); ++k) {
    const auto byte = static_cast<unsigned char>(utf8[k]);
    if (!ravelko::IsControlByte(byte)) continue;
    Put(std::string_view(utf8).substr(start, k - start));
    Put(ravelko::ControlPicture(byte).text());
    start = k + 1;
  }
  Put(std::string_view(utf8).substr(start));
}

void PutNumber(std::size_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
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
  // With --editor, the editor's program is found once, as a call-up finds it.
  std::optional<ravelko::EditorStarter> starter;
  if (arguments.editor) starter.emplace(resolver, ravelko::cp932::FromUtf8(*arguments.editor));
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // the output buffer above is the only one
  for (const ravelko::TodoCandidate& candidate : ravelko::ScanTodoList(list, includeHeld)) {
    // A candidate the call-up would not start (cut to a name without its extension) names no file.
    const auto name = ravelko::NameToStart(candidate.path);
    const auto hostPath = name ? resolver.FindOrdinaryFile(*name) : std::nullopt;
    PutNumber(candidate.dotPosition);
    Put("\t");
    PutDisplayPath(candidate.path);
    Put("\t");
    Put(hostPath ? std::string_view(*hostPath) : std::string_view("-"));
    if (starter && hostPath) {
      Put("\t");
      Put(ravelko::EditorField(starter->Plan(*name, *hostPath)));
    }
    Put("\n");
  }
  return out.Flush() ? 0 : 1;
}
