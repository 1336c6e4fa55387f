// The starter is a vfork of ours (platform/programs/child_process.h): it shares our memory, holds only the
// calling thread until it ends, and makes each program's spawn with the detached settings, one
// after the other, writing each outcome into the list made here before it. The programs are then the
// children of no one of ours: the system reparents them and reaps them when they end, so we keep no
// descriptor, thread or list entry for them. Only the starter is our child, for the moment between
// its end and the wait on its own pid, which takes no child of Qt's or of any other code.
#include "platform/programs/detached_spawn.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

extern char** environ;

namespace ravelko {
namespace {

// One program of a batch: what it runs, and how its start went.
struct ProgramStart {
  char* const* argv;
  char* const* envp;
  Result<pid_t> outcome{Failure{ENOENT}};
};

struct Batch {
  const SpawnSettings* settings;
  std::vector<ProgramStart>* starts;
};

// In the starter: nothing but the spawns, into memory made before it.
void StartBatch(void* context) {
  const auto* batch = static_cast<const Batch*>(context);
  for (ProgramStart& start : *batch->starts) start.outcome = batch->settings->Spawn(start.argv, start.envp);
}

// Our environment with `overrides` put in place of (or beside) the variables of the same names.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& overrides) {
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

// execve reads the strings and changes none of them; its parameters are not const only by
// their old C declaration.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

DetachedSpawner::DetachedSpawner() : settings_(SpawnSettings::Kind::kDetached) {}

Result<pid_t> DetachedSpawner::Spawn(const StartCommand& command) const {
  return SpawnAll({&command, 1}).front();
}

std::vector<Result<pid_t>> DetachedSpawner::SpawnAll(std::span<const StartCommand> commands) const {
  std::vector<Result<pid_t>> outcomes(commands.size(), Failure{ENOENT});
  if (commands.empty()) return outcomes;
  if (settings_.error() != 0) {
    outcomes.assign(commands.size(), Failure{settings_.error()});
    return outcomes;
  }
  // Everything the starter reads and writes is made here, before it: it touches no heap.
  std::vector<std::vector<char*>> argvs(commands.size());
  std::vector<std::vector<std::string>> environments(commands.size());
  std::vector<std::vector<char*>> environmentPointers(commands.size());
  std::vector<ProgramStart> starts;
  starts.reserve(commands.size());
  std::vector<std::size_t> startOf(commands.size(), commands.size());  // the index into starts
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (commands[i].argv.empty()) continue;
    argvs[i] = Pointers(commands[i].argv);
    char* const* envp = environ;
    if (!commands[i].environment.empty()) {
      environments[i] = EnvironmentWith(commands[i].environment);
      environmentPointers[i] = Pointers(environments[i]);
      envp = environmentPointers[i].data();
    }
    startOf[i] = starts.size();
    starts.push_back({argvs[i].data(), envp});
  }
  if (starts.empty()) return outcomes;

  Batch batch{&settings_, &starts};
  const Result<void> started = StartFromStarter(StartBatch, &batch);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (startOf[i] == commands.size()) continue;
    outcomes[i] = started ? starts[startOf[i]].outcome : Result<pid_t>(started.failure());
  }
  return outcomes;
}

}  // namespace ravelko
