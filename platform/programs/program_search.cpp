#include "platform/programs/program_search.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "platform/common/cp932_convert.h"
#include "platform/common/unique_fd.h"
#include "platform/places/private_folder.h"
#include "text/cp932_bytes.h"
#include "text/env_value.h"
#include "text/host_path.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

// A word holding a colon or a backslash as a character of its own (not a trail byte) is a DOS
// name; any other word is a bare program name.
bool IsDosName(std::string_view word) {
  return cp932::FindChar(word, ":\\") != std::string_view::npos;
}

bool IsExecutableFile(const std::string& hostPath) {
  return IsRegularFile(hostPath) && ::access(hostPath.c_str(), X_OK) == 0;
}

std::string FirstBytes(const std::string& hostPath) {
  std::array<char, 2> head{};
  const UniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return {};
  const ssize_t got = ::read(fd.get(), head.data(), head.size());
  return got > 0 ? std::string(head.data(), static_cast<std::size_t>(got)) : std::string();
}

// Takes a candidate host file: the search ends when it is a program.
class ProgramCandidates {
 public:
  bool Consider(const std::string& hostPath) {
    if (!IsRegularFile(hostPath)) return false;
    const std::string name = std::filesystem::path(hostPath).filename().string();
    const ProgramKind kind =
        ClassifyProgramFile(FirstBytes(hostPath), name, ::access(hostPath.c_str(), X_OK) == 0);
    if (kind == ProgramKind::kNotAProgram) {
      search_.failure = SearchFailure::kNotAProgram;
      return false;
    }
    search_.program = FoundProgram{kind, hostPath};
    search_.failure = SearchFailure::kNone;
    return true;
  }
  ProgramSearch Result() const { return search_; }

 private:
  ProgramSearch search_{std::nullopt, SearchFailure::kNotFound};
};

// The program `name` in one host folder, letter case ignored: the name as written, then in lower
// case, one stat each (most programs are named one way or the other); only when neither is a
// program is the folder listed, through the drive map (/usr/bin holds thousands of entries; the
// resolver keeps a listing for the rest of its life).
bool FindInFolder(DosNameResolver& resolver, const std::string& hostFolder, const std::string& name,
                  ProgramCandidates& candidates) {
  const std::string lower = cp932::AsciiLower(name);
  for (const std::string* spelling : {&name, &lower}) {
    if (spelling == &lower && lower == name) break;
    if (const auto utf8 = cp932::ToUtf8Strict(*spelling);
        utf8 && candidates.Consider(JoinHost(hostFolder, *utf8)))
      return true;
  }
  const auto dosFolder = resolver.driveMap().HostToDos(hostFolder);
  if (!dosFolder) return false;
  const std::string dosName = *dosFolder + (cp932::EndsWithBackslashChar(*dosFolder) ? "" : "\\") + name;
  const DosResolution found = resolver.Resolve(dosName);
  return found.error == DosError::kNone && candidates.Consider(found.hostPath);
}

// The absolute folders on PATH, in order. Relative and empty entries name the current directory
// (or folders below it) and are left out for the same reason the current directory is.
std::vector<std::string> PathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return folders;
  std::string_view rest = path;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path folder(rest.substr(0, colon));
    if (folder.is_absolute()) folders.push_back(folder.lexically_normal().string());
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

// The folders Wine's own search uses first (in a prefix that may be used), then PATH.
std::vector<std::string> SearchFolders(DosNameResolver& resolver, bool prefixRefused) {
  std::vector<std::string> folders;
  for (const char* windowsFolder : {"C:\\windows", "C:\\windows\\system32"}) {
    if (prefixRefused) break;
    const DosResolution found = resolver.Resolve(windowsFolder);
    if (found.error == DosError::kNone) folders.push_back(found.hostPath);
  }
  for (std::string& folder : PathFolders()) folders.push_back(std::move(folder));
  return folders;
}

}  // namespace

ProgramKind ClassifyProgramFile(std::string_view firstBytes, std::string_view name, bool executable) {
  if (firstBytes.substr(0, 2) == "MZ") return ProgramKind::kWindows;
  if (cp932::EndsWithIgnoringCase(name, ".BAT") || cp932::EndsWithIgnoringCase(name, ".PIF"))
    return ProgramKind::kWindows;
  return executable ? ProgramKind::kNative : ProgramKind::kNotAProgram;
}

ProgramSearch FindProgram(DosNameResolver& resolver, std::string_view word) {
  word = UpToZero(word);
  ProgramCandidates candidates;
  if (word.empty()) return candidates.Result();
  if (IsHostPath(word)) {
    if (const auto utf8 = cp932::ToUtf8Strict(word)) candidates.Consider(*utf8);
    return candidates.Result();
  }
  const std::vector<std::string> forms = ProgramNameForms(word);
  const bool prefixRefused = resolver.driveMap().prefixRefused();
  if (IsDosName(word)) {
    if (prefixRefused) return ProgramSearch{std::nullopt, SearchFailure::kRefusedPrefix};
    for (const std::string& form : forms) {
      const DosResolution found = resolver.Resolve(form);
      if (found.error == DosError::kNone && candidates.Consider(found.hostPath)) break;
    }
    return candidates.Result();
  }
  // A bare name is one name: a '/' would reach into other folders.
  if (word.find('/') != std::string_view::npos || word == "." || word == "..") return candidates.Result();
  for (const std::string& folder : SearchFolders(resolver, prefixRefused)) {
    for (const std::string& form : forms) {
      if (FindInFolder(resolver, folder, form, candidates)) return candidates.Result();
    }
  }
  ProgramSearch result = candidates.Result();
  if (prefixRefused && result.failure == SearchFailure::kNotFound)
    result.failure = SearchFailure::kRefusedPrefix;
  return result;
}

std::optional<std::string> FindOnPath(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  for (const std::string& folder : PathFolders()) {
    std::string candidate = JoinHost(folder, name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> FindWineLoader() {
  if (const char* loader = std::getenv("WINELOADER"); IsSet(loader)) {
    const std::string named(loader);
    if (named.find('/') == std::string::npos) return FindOnPath(named);
    if (IsExecutableFile(named)) return named;
    return std::nullopt;
  }
  return FindOnPath("wine");
}

}  // namespace ravelko
