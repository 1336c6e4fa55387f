// Whether a shell script runs now, anywhere on the machine: a process with the script's path among
// its arguments. A start returns once the script runs, so once every start has been made, a run
// that no record shows yet is found here; an ended run has finished its records (a process not yet
// collected has no arguments left).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace ravelko::testing {

// A process's arguments, NUL-separated; empty when it has ended meanwhile (a read then fails).
inline std::string ProcessArguments(const std::filesystem::path& cmdline) {
  std::string text;
  const int fd = ::open(cmdline.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

inline bool ScriptRunning(const std::filesystem::path& script) {
  const std::string path = script.string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = ProcessArguments(entry.path() / "cmdline");
    for (std::size_t start = 0; start < cmdline.size();) {
      const std::size_t end = std::min(cmdline.find('\0', start), cmdline.size());
      if (cmdline.compare(start, end - start, path) == 0) return true;
      start = end + 1;
    }
  }
  return false;
}

}  // namespace ravelko::testing
