// Runs copies of the real ravelko program in a sandbox of temporary folders: its own program folder
// (so ravelko.ini lands there), a Wine-style prefix with drive C:, and HOME and XDG_RUNTIME_DIR of
// its own. No display: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are left out of the child's
// environment, whatever the test runner has.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/script_running.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace ravelko::testing {

inline std::string ReadText(const std::filesystem::path& path) {
  return Slurp(path);
}

// A pipe whose closing write end lets every waiting child go at once.
class StartGate {
 public:
  StartGate() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  }
  ~StartGate() {
    Open();
    ::close(fds_[0]);
  }
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void Open() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

// One started copy of the program.
class ProgramRun {
 public:
  // errPipe: the read end of a held standard error (-1 when it goes to the file err), holding
  // `filled` bytes of the test's own before the program's.
  ProgramRun(pid_t pid, std::filesystem::path out, std::filesystem::path err, int errPipe = -1,
             std::size_t filled = 0)
      : pid_(pid), out_(std::move(out)), err_(std::move(err)), errPipe_(errPipe), filled_(filled) {}
  ProgramRun(ProgramRun&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        status_(other.status_),
        out_(other.out_),
        err_(other.err_),
        errPipe_(std::exchange(other.errPipe_, -1)),
        filled_(other.filled_),
        drained_(std::move(other.drained_)) {}
  ProgramRun(const ProgramRun&) = delete;
  ~ProgramRun() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (errPipe_ >= 0) ::close(errPipe_);
  }

  pid_t pid() const { return pid_; }

  // True while the process has not ended.
  bool Running() {
    if (status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
  }

  // Waits for the end (at most `limit`, a guard against a hung program, not a timing check).
  // The exit status, or nullopt when it did not end or ended by a signal.
  std::optional<int> Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    WaitUntil([this] { return !Running(); }, limit, std::chrono::milliseconds(5));
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  std::string Stdout() const { return ReadText(out_); }

  // What the program wrote on standard error. A held one is read to its end here, which lets the
  // program go on: the call returns once it has closed its standard error (mostly: ended).
  std::string Stderr() {
    if (errPipe_ < 0) return drained_ ? *drained_ : ReadText(err_);
    std::string all;
    char buffer[4096];
    for (ssize_t got; (got = ::read(errPipe_, buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      all.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(errPipe_);
    errPipe_ = -1;
    drained_ = all.size() >= filled_ ? all.substr(filled_) : "(held bytes lost)";
    return *drained_;
  }

 private:
  pid_t pid_;
  std::optional<int> status_;
  std::filesystem::path out_;
  std::filesystem::path err_;
  int errPipe_ = -1;
  std::size_t filled_ = 0;
  std::optional<std::string> drained_;
};

class ProgramSandbox {
 public:
  // programBinary: the built ravelko; it is copied with its window part beside it (as a portable
  // folder holds them) so that its folder is a temporary one.
  explicit ProgramSandbox(const std::filesystem::path& programBinary) {
    programDir_ = dir_.MakeDir("prog");
    program_ = programDir_ / "ravelko";
    std::filesystem::copy_file(programBinary, program_);
    const std::filesystem::path windowPart = programBinary.parent_path() / "ravelko-window.so";
    if (std::filesystem::exists(windowPart))
      std::filesystem::copy_file(windowPart, programDir_ / windowPart.filename());
    driveC_ = prefix_.MapDrive('c');
    home_ = dir_.MakeDir("home");
    runtime_ = dir_.MakeDir("run");
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    logs_ = dir_.MakeDir("logs");
    env_["PATH"] = "/usr/bin:/bin";
    env_["HOME"] = home_.string();
    env_["XDG_RUNTIME_DIR"] = runtime_.string();
    env_["RAVELKO_LOCK_DIR"] = runtime_.string();  // the sandbox's copies meet here, apart from the user's
    env_["WINEPREFIX"] = prefix_.dir().str();
    env_["LANG"] = "C.UTF-8";
    // Only matters in the sanitizer build: what the system's libraries leak is not ours to mend.
    env_["LSAN_OPTIONS"] =
        "print_suppressions=0:suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
  }
  // The copies' lock file lies in the runtime folder (RAVELKO_LOCK_DIR: run/ravelko/ravelko.lock),
  // so it goes with the sandbox.

  ProgramSandbox(const ProgramSandbox&) = delete;
  ProgramSandbox& operator=(const ProgramSandbox&) = delete;

  // Runs the program installed at `installed` instead of the copy (its folder holds the settings).
  void UseInstalled(const std::filesystem::path& installed) {
    program_ = installed;
    programDir_ = installed.parent_path();
  }

  const std::filesystem::path& program() const { return program_; }
  const std::filesystem::path& programDir() const { return programDir_; }
  const std::filesystem::path& driveC() const { return driveC_; }
  const std::filesystem::path& runtimeDir() const { return runtime_; }
  std::filesystem::path settingsFile() const { return programDir_ / "ravelko.ini"; }
  const TempDir& dir() const { return dir_; }
  std::map<std::string, std::string>& env() { return env_; }
  // The copies started from now on run under `ulimit -n limit`.
  void LimitOpenFiles(rlim_t limit) { openFileLimit_ = limit; }

  // A file on drive C: given by its path below the drive root ("comm/log/todolst2.dat").
  std::filesystem::path WriteOnC(const std::filesystem::path& relative, std::string_view bytes) const {
    auto full = driveC_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

  // An editor that appends the one argument it gets to a record file, one line per start.
  // Returns the record file's path; the editor is C:\BIN\RECORD.SH.
  std::filesystem::path WriteRecordingEditor() const {
    auto record = dir_.path() / "editor-record.txt";
    auto editor =
        WriteOnC("bin/record.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    return record;
  }
  // Whether a start of that editor runs now (see ScriptRunning).
  bool RecordingEditorRuns() const { return ScriptRunning(driveC_ / "bin/record.sh"); }

  // Starts the program with these arguments after its name. With a gate the child waits until the
  // gate opens, so many copies can start at the same moment. With holdOnStandardError the child's
  // standard error is a full pipe: its first write there blocks until the test reads (Stderr()),
  // which holds a copy at a known point without changing the program.
  ProgramRun Start(const std::vector<std::string>& args, const StartGate* gate = nullptr,
                   bool holdOnStandardError = false) {
    int n = runs_++;
    auto out = logs_ / ("out-" + std::to_string(n) + ".txt");
    auto err = logs_ / ("err-" + std::to_string(n) + ".txt");
    std::vector<std::string> argvText{program_.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<std::string> envText;
    for (const auto& [key, value] : env_) envText.push_back(key + "=" + value);
    // Everything the child needs is built before the fork: it only opens, waits and execs.
    std::vector<char*> argv, envp;
    for (auto& s : argvText) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string outPath = out.string(), errPath = err.string(), cwd = dir_.str();
    int errPipe[2] = {-1, -1};
    std::size_t filled = 0;
    if (holdOnStandardError) filled = MakeFullPipe(errPipe);

    pid_t pid = ::fork();
    if (pid == 0) {
      int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = holdOnStandardError ? errPipe[1] : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int in = ::open("/dev/null", O_RDONLY);
      if (o < 0 || e < 0 || in < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::dup2(in, 0) < 0 ||
          ::chdir(cwd.c_str()) != 0)
        ::_exit(126);
      if (gate) {
        ::close(gate->writeEnd());  // else no child would ever see the gate open
        char byte;
        while (::read(gate->readEnd(), &byte, 1) > 0) {
        }
      }
      if (openFileLimit_) {
        const rlimit limit{*openFileLimit_, *openFileLimit_};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
      }
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (holdOnStandardError) ::close(errPipe[1]);
    return ProgramRun(pid, out, err, errPipe[0], filled);
  }

 private:
  TempDir dir_;
  TempPrefix prefix_;
  std::filesystem::path programDir_, program_, driveC_, home_, runtime_, logs_;
  std::map<std::string, std::string> env_;
  std::optional<rlim_t> openFileLimit_;
  int runs_ = 0;

  // A pipe (both ends close-on-exec) whose buffer is full; returns how many bytes fill it.
  static std::size_t MakeFullPipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    int flags = ::fcntl(fds[1], F_GETFL);
    ::fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
    std::string chunk(4096, '#');
    std::size_t filled = 0;
    for (ssize_t put; (put = ::write(fds[1], chunk.data(), chunk.size())) > 0;)
      filled += static_cast<std::size_t>(put);
    ::fcntl(fds[1], F_SETFL, flags);  // the program's writes must block, not fail
    return filled;
  }
};

}  // namespace ravelko::testing
