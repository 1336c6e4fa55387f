#include "platform/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/cp932.h"
#include "platform/short_text.h"

namespace ravelko {
namespace {

constexpr bool IsWordSeparator(unsigned char byte) {
  return byte >= 1 && byte <= 32;
}

// A word holding a colon or a backslash as a character of its own (not a trail byte) is a DOS
// name; any other word is a bare program name.
bool IsDosName(std::string_view word) {
  for (std::size_t k = 0; k < word.size(); ++k) {
    const auto byte = static_cast<unsigned char>(word[k]);
    if (cp932::IsLeadByte(byte)) {
      ++k;
    } else if (byte == ':' || byte == '\\') {
      return true;
    }
  }
  return false;
}

bool IsExecutableFile(const std::string& hostPath) {
  struct stat info {};
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(hostPath.c_str(), X_OK) == 0;
}

// The program `name` in one host folder: the exact name first, then through the drive map with
// the letter case ignored (the resolver keeps the folder's listing for the rest of the call-up).
std::string FindInFolder(DosNameResolver& resolver, const std::string& hostFolder, const std::string& name) {
  if (const auto utf8 = cp932::ToUtf8Strict(name)) {
    const std::string exact = hostFolder + "/" + *utf8;
    if (IsExecutableFile(exact)) return exact;
  }
  const auto dosFolder = resolver.driveMap().HostToDos(hostFolder);
  if (!dosFolder) return {};
  const std::string dosName = *dosFolder + (cp932::EndsWithBackslashChar(*dosFolder) ? "" : "\\") + name;
  const DosResolution found = resolver.Resolve(dosName);
  if (found.error == 0 && IsExecutableFile(found.hostPath)) return found.hostPath;
  return {};
}

// The current directory, then each folder on PATH (relative entries taken from the current
// directory; empty entries are skipped, as the current directory has been searched first anyway).
std::vector<std::string> SearchFolders() {
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  std::vector<std::string> folders;
  if (!ec) folders.push_back(current.string());
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (path != nullptr) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    const std::filesystem::path folder(entry);
    if (folder.is_absolute()) {
      folders.push_back(folder.lexically_normal().string());
    } else if (!entry.empty() && !ec) {
      folders.push_back((current / folder).lexically_normal().string());
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

// What the started side reports back through the close-on-exec pipe. Each report is one write of
// a few bytes, so reports from the two processes never mix.
struct Report {
  enum Kind : int { kPid = 1, kForkFailed = 2, kExecFailed = 3 };
  int kind;
  int value;
};

void SendReport(int fd, Report::Kind kind, int value) {
  const Report report{kind, value};
  ssize_t written;
  do {
    written = ::write(fd, &report, sizeof report);
  } while (written < 0 && errno == EINTR);
}

// Everything here runs between fork and exec: async-signal-safe calls only, nothing allocated.
[[noreturn]] void RunEditorProcess(char* const* argv, int reportFd, int maxFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &fallback, nullptr);

  const int devNull = ::open("/dev/null", O_RDONLY);
  if (devNull < 0 || ::dup2(devNull, STDIN_FILENO) < 0) {
    SendReport(reportFd, Report::kExecFailed, errno);
    _exit(127);
  }
  if (devNull != STDIN_FILENO) ::close(devNull);
  // No descriptor of ours (list files, the single-instance lock) goes along to the editor.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < maxFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::execv(argv[0], argv);
  SendReport(reportFd, Report::kExecFailed, errno);
  _exit(127);
}

// Starts argv on its own: a first child makes a new session, forks the editor and ends at once,
// so the editor is left to init and never becomes our zombie. Returns the editor's pid or -errno.
pid_t SpawnDetached(std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  struct rlimit limit {};
  const int maxFd = (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536)
                        ? static_cast<int>(limit.rlim_cur)
                        : 65536;

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -errno;
  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return -err;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    ::setsid();
    const pid_t editor = ::fork();
    if (editor == 0) RunEditorProcess(pointers.data(), pipeFds[1], maxFd);
    if (editor < 0) {
      SendReport(pipeFds[1], Report::kForkFailed, errno);
      _exit(1);
    }
    SendReport(pipeFds[1], Report::kPid, editor);
    _exit(0);
  }
  ::close(pipeFds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe ends when the editor has exec'd (close-on-exec) or exited after a failure.
  pid_t editor = -1;
  int failure = 0;
  Report report{};
  for (;;) {
    const ssize_t got = ::read(pipeFds[0], &report, sizeof report);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof report)) break;
    if (report.kind == Report::kPid) {
      editor = report.value;
    } else {
      failure = report.value != 0 ? report.value : ECHILD;
    }
  }
  ::close(pipeFds[0]);
  if (failure != 0) return -failure;
  if (editor < 0) return -ECHILD;  // the first child died before it could report
  return editor;
}

}  // namespace

std::vector<std::string> SplitCommandWords(std::string_view text) {
  text = UpToZero(text);
  std::vector<std::string> words;
  std::size_t k = 0;
  while (k < text.size()) {
    while (k < text.size() && IsWordSeparator(static_cast<unsigned char>(text[k]))) ++k;
    const std::size_t start = k;
    while (k < text.size() && !IsWordSeparator(static_cast<unsigned char>(text[k]))) ++k;
    if (k > start) words.emplace_back(text.substr(start, k - start));
  }
  return words;
}

std::vector<std::string> ProgramNameForms(std::string_view word) {
  std::vector<std::string> forms{std::string(word)};
  if (word.size() > 4) {
    const std::string ending = cp932::AsciiUpper(word.substr(word.size() - 4));
    const std::string_view stem = word.substr(0, word.size() - 4);
    // The stem must still end in a name of its own, not in a separator or a lead byte.
    const auto last = static_cast<unsigned char>(stem.back());
    const bool stemIsName = cp932::LastCharStart(stem) == stem.size() - 1 && !cp932::IsLeadByte(last) &&
                            last != '\\' && last != ':';
    if ((ending == ".EXE" || ending == ".COM" || ending == ".BAT" || ending == ".PIF") && stemIsName)
      forms.emplace_back(stem);
  }
  return forms;
}

std::string FindProgram(DosNameResolver& resolver, std::string_view word) {
  word = UpToZero(word);
  if (word.empty()) return {};
  const std::vector<std::string> forms = ProgramNameForms(word);
  if (IsDosName(word)) {
    for (const std::string& form : forms) {
      const DosResolution found = resolver.Resolve(form);
      if (found.error == 0 && IsExecutableFile(found.hostPath)) return found.hostPath;
    }
    return {};
  }
  // A bare name is one name: a '/' would reach into other folders.
  if (word.find('/') != std::string_view::npos || word == "." || word == "..") return {};
  for (const std::string& folder : SearchFolders()) {
    for (const std::string& form : forms) {
      std::string found = FindInFolder(resolver, folder, form);
      if (!found.empty()) return found;
    }
  }
  return {};
}

StartResult StartEditor(DosNameResolver& resolver, std::string_view editorText,
                        const std::string& fileHostPath) {
  StartResult result;
  const std::vector<std::string> words = SplitCommandWords(editorText);
  if (!words.empty()) result.program = FindProgram(resolver, words.front());
  if (result.program.empty()) {
    result.error = ENOENT;
    return result;
  }
  result.argv.push_back(result.program);
  for (std::size_t k = 1; k < words.size(); ++k) result.argv.push_back(cp932::ToUtf8(words[k]));
  result.argv.push_back(fileHostPath);

  std::vector<std::string> argv = result.argv;
  const pid_t pid = SpawnDetached(argv);
  if (pid < 0) {
    result.error = -pid;
    return result;
  }
  result.started = true;
  result.pid = pid;
  return result;
}

}  // namespace ravelko
