// ravelko-scan [--held] LISTFILE: the diagnostics tool. Reads a to-do list by host path, scans it
// as a call-up would and prints one line per candidate: the dot position, the path in UTF-8 and the
// host path of the ordinary file it names ("-" when none), separated by tabs.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "callup/todo_scanner.h"
#include "platform/cp932.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/platform_error.h"
#include "platform/short_text.h"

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
    if (byte >= 0x20 && byte != 0x7F) continue;
    Put(std::string_view(utf8).substr(start, k - start));
    const unsigned picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
    const char shown[] = {static_cast<char>(0xE0 | (picture >> 12)),
                          static_cast<char>(0x80 | ((picture >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (picture & 0x3F))};
    Put(std::string_view(shown, sizeof shown));
    start = k + 1;
  }
  Put(std::string_view(utf8).substr(start));
}

void PutNumber(std::size_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

int Usage() {
  std::cerr << "usage: ravelko-scan [--held] LISTFILE\n"
               "Prints each send-text path found in a Bolvane to-do list: dot position, path,\n"
               "and the host file it names or \"-\", separated by tabs. --held includes entries on hold.\n";
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  bool includeHeld = false;
  std::string_view listFile;
  if (args.size() == 1) {
    listFile = args[0];
  } else if (args.size() == 2 && args[0] == "--held") {
    includeHeld = true;
    listFile = args[1];
  } else {
    return Usage();
  }
  if (listFile.empty() || (listFile.starts_with("-") && listFile != "-")) return Usage();

  std::vector<unsigned char> list;
  try {
    list = ravelko::ReadWholeHostFile(std::string(listFile));
  } catch (const ravelko::PlatformError& error) {
    std::cerr << ravelko::cp932::ToUtf8(error.text()) << "。\n";
    return 1;
  }

  const ravelko::DriveMap map = ravelko::DriveMap::FromEnvironment();
  ravelko::DosNameResolver resolver(map);
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // the output buffer above is the only one
  for (const ravelko::TodoCandidate& candidate : ravelko::ScanTodoList(list, includeHeld)) {
    const auto hostPath = resolver.FindOrdinaryFile(ravelko::UpToZero(candidate.path));
    PutNumber(candidate.dotPosition);
    Put("\t");
    PutDisplayPath(candidate.path);
    Put("\t");
    Put(hostPath ? std::string_view(*hostPath) : std::string_view("-"));
    Put("\n");
  }
  return out.Flush() ? 0 : 1;
}
