/*
 * Starts an editor on a file as a detached process, directly or through Wine. The EditorStarter
 * constructor settles once what does not depend on the file: program, arguments and, for a Windows
 * program, loader, prefix and locale. Plan combines these with one file into a command or a
 * failure, and Start passes a successful plan to SpawnDetached, which builds the argument and
 * environment arrays and spawns.
 */
#include "platform/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/child_reaper.h"
#include "platform/cp932_convert.h"
#include "text/cp932_bytes.h"
#include "text/short_text.h"

extern char** environ;

namespace ravelko {
namespace {

bool IsUtf8Locale(std::string_view name) {
  // Upper-casing lets both spellings match: "en_US.utf8" is compared as "EN_US.UTF8".
  const std::string upper = cp932::AsciiUpper(name);
  return upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
}

bool IsSet(const char* value) {
  // A locale variable that is set but empty counts as unset.
  return value != nullptr && *value != '\0';
}

// Our environment with `overrides` put in place of (or beside) the variables of the same names.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& overrides) {
  // Inherited entries with an overridden name are dropped before the new ones are appended,
  // because getenv would find the first of two. With WINEPREFIX=/a inherited and /b given, only
  // WINEPREFIX=/b remains, at the end.
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || name == key;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [key, value] : overrides) entries.push_back(key + "=" + value);
  return entries;
}

// The pointers lead into the caller's strings, so that vector must outlive the result and stay
// unchanged. The closing null ends the list, as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's attributes and file actions, released on every way out.
class SpawnSetup {
 public:
  SpawnSetup() {
    ok_ = ::posix_spawnattr_init(&attr_) == 0;
    // The init call stands before ok_ so that it runs even when the first one failed; the
    // destructor destroys both objects without asking.
    ok_ = ::posix_spawn_file_actions_init(&actions_) == 0 && ok_;
    sigset_t none;
    sigemptyset(&none);
    // Every signal a program can catch back at its default, as a program started fresh has them.
    sigset_t defaults;
    sigfillset(&defaults);
    // The disposition of SIGKILL and SIGSTOP cannot be changed, so they stay out of the set.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    // Each attribute takes effect only with its flag. The empty mask is needed because blocked
    // signals stay blocked across an exec.
    const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    ok_ = ok_ && ::posix_spawnattr_setflags(&attr_, flags) == 0 &&
          ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
          ::posix_spawnattr_setsigdefault(&attr_, &defaults) == 0 &&
          ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
          // No descriptor of ours (list files, the single-instance lock) goes along to the editor.
          ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  // A copy would release the same attributes and actions twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool ok() const noexcept { return ok_; }
  const posix_spawnattr_t* attr() const noexcept { return &attr_; }
  const posix_spawn_file_actions_t* actions() const noexcept { return &actions_; }

 private:
  posix_spawnattr_t attr_{};
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

}  // namespace

std::string StartFailureText(StartFailure failure, int error) {
  switch (failure) {
    case StartFailure::kNone:
      return "started";
    case StartFailure::kNotFound:
      return "program not found";
    case StartFailure::kNotAProgram:
      return "not a program";
    case StartFailure::kNoWine:
      return "a Windows program, and no Wine to run it (install wine, or set WINELOADER)";
    case StartFailure::kSystem:
      return std::strerror(error);
  }
  return "unknown failure";
}

std::vector<std::pair<std::string, std::string>> Utf8LocaleFor(const char* lcAll, const char* lcCtype,
                                                               const char* lang) {
  // The order is that of the C library: LC_ALL beats LC_CTYPE, which beats LANG.
  const char* inForce = IsSet(lcAll) ? lcAll : IsSet(lcCtype) ? lcCtype : IsSet(lang) ? lang : "C";
  if (IsUtf8Locale(inForce)) return {};
  // A set LC_ALL would hide LC_CTYPE, so it must itself be replaced. Otherwise LC_CTYPE is enough:
  // with only LANG=de_DE.ISO-8859-1 set, the character set changes and LANG still rules the other
  // categories.
  if (IsSet(lcAll)) return {{"LC_ALL", "C.UTF-8"}};
  return {{"LC_CTYPE", "C.UTF-8"}};
}

StartCommand NativeStartCommand(const std::string& programHostPath, const std::vector<std::string>& arguments,
                                const std::string& fileHostPath) {
  StartCommand command;
  command.argv.push_back(programHostPath);
  command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
  // The file is an argument of its own, so blanks in its name need no quoting. The environment
  // stays empty, which makes SpawnDetached pass ours on unchanged.
  command.argv.push_back(fileHostPath);
  return command;
}

StartCommand WineStartCommand(const std::string& loader, const std::string& prefixDir,
                              const std::string& programDosUtf8,
                              const std::vector<std::string>& argumentsUtf8, const std::string& fileDosUtf8,
                              const std::vector<std::pair<std::string, std::string>>& locale) {
  StartCommand command;
  command.argv = {loader, programDosUtf8};
  command.argv.insert(command.argv.end(), argumentsUtf8.begin(), argumentsUtf8.end());
  command.argv.push_back(fileDosUtf8);
  command.environment.emplace_back("WINEPREFIX", prefixDir);
  command.environment.insert(command.environment.end(), locale.begin(), locale.end());
  return command;
}

// Members are initialised in the order of their declaration, so words_ must be declared before
// search_, which reads words_.program.
EditorStarter::EditorStarter(DosNameResolver& resolver, std::string_view editorText)
    : words_(SplitEditorText(editorText)), search_(FindProgram(resolver, words_.program)) {
  for (const std::string& word : words_.arguments) argumentsUtf8_.push_back(cp932::ToUtf8(word));
  // The Wine fields are filled only for a Windows program, and Plan reads them only in that case.
  if (!search_.program || search_.program->kind != ProgramKind::kWindows) return;
  wineLoader_ = FindWineLoader();
  prefixDir_ = resolver.driveMap().prefixDir();
  // Wine takes the program by its DOS name; one with none (an unconvertible host name) by its host path.
  const std::optional<std::string> dos = resolver.driveMap().HostToDos(search_.program->hostPath);
  programDosUtf8_ = dos ? cp932::ToUtf8(*dos) : search_.program->hostPath;
  locale_ = Utf8LocaleFor(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

StartResult EditorStarter::Plan(std::string_view fileDos, const std::string& fileHostPath) const {
  StartResult result;
  if (!search_.program) {
    result.failure =
        search_.failure == SearchFailure::kNotAProgram ? StartFailure::kNotAProgram : StartFailure::kNotFound;
    return result;
  }
  // A native program gets the file's host path; the Wine command below gets its DOS name in UTF-8.
  if (search_.program->kind == ProgramKind::kNative) {
    result.command = NativeStartCommand(search_.program->hostPath, argumentsUtf8_, fileHostPath);
    return result;
  }
  if (!wineLoader_) {
    result.failure = StartFailure::kNoWine;
    return result;
  }
  result.command = WineStartCommand(*wineLoader_, prefixDir_, programDosUtf8_, argumentsUtf8_,
                                    cp932::ToUtf8(UpToZero(fileDos)), locale_);
  return result;
}

StartResult EditorStarter::Start(std::string_view fileDos, const std::string& fileHostPath) const {
  StartResult result = Plan(fileDos, fileHostPath);
  if (result.failure != StartFailure::kNone) return result;
  const pid_t pid = SpawnDetached(result.command);
  if (pid < 0) {
    result.failure = StartFailure::kSystem;
    // SpawnDetached returns a negated errno, so -2 becomes error 2 (ENOENT).
    result.error = -pid;
    return result;
  }
  result.started = true;
  result.pid = pid;
  return result;
}

pid_t SpawnDetached(const StartCommand& command) {
  if (command.argv.empty()) return -ENOENT;
  const SpawnSetup setup;
  if (!setup.ok()) return -ENOMEM;
  // The argument array wants pointers to non-const characters, which the const command cannot
  // give, hence the copy.
  std::vector<std::string> argv = command.argv;
  std::vector<char*> argvPointers = Pointers(argv);
  // Both vectors are declared outside the branch because envp points into them until the spawn has
  // returned.
  std::vector<std::string> environment;
  std::vector<char*> environmentPointers;
  char** envp = environ;
  if (!command.environment.empty()) {
    environment = EnvironmentWith(command.environment);
    environmentPointers = Pointers(environment);
    envp = environmentPointers.data();
  }
  pid_t pid = -1;
  // glibc's posix_spawn shares our memory until the exec, and reports an exec failure here.
  const int error =
      ::posix_spawn(&pid, argvPointers[0], setup.actions(), setup.attr(), argvPointers.data(), envp);
  if (error != 0) return -error;
  // A new session does not end parenthood: the program is still our child and would stay a zombie
  // if nobody collected its status.
  ReapWhenDone(pid);
  return pid;
}

}  // namespace ravelko
