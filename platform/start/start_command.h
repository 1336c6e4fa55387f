// What one editor start runs and how it went, as plain values: the host's start (platform/) makes
// them, and the call-up core plans and reports with them without linking the host. A room of its
// own, so that the core may include this and nothing else of the host.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ravelko {

// What one start runs: the program and its arguments (host strings, UTF-8; argv[0] is the program
// file) and the environment variables set for it on top of ours.
struct StartCommand {
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> environment;
  bool operator==(const StartCommand&) const = default;
};

// kRefusedPrefix: a Windows program in a Wine prefix that is not the user's own, which Wine refuses
// too. kNoDisplay: a Windows program with no display to show on, where Wine would fail at once.
// kSystem: the system refused the start itself (its errno says why).
enum class StartFailure { kNone, kNotFound, kNotAProgram, kNoWine, kRefusedPrefix, kNoDisplay, kSystem };

// How a start went or would go: kNone when it started, else why not (error: the errno of kSystem).
// The one form of a start's failure: a plan, a start made and a failed start of a report carry it.
struct StartOutcome {
  StartFailure failure = StartFailure::kNone;
  int error = 0;
  bool started() const noexcept { return failure == StartFailure::kNone; }
  bool operator==(const StartOutcome&) const = default;
};

// A planned start: the command to run, or why none can run.
struct StartResult : StartOutcome {
  StartCommand command;
  // The cache folder a Japanese locale for the command is built in just before it runs, when it is
  // not built yet (empty: nothing to build). Planning builds nothing.
  std::string buildLocaleIn;
  // The editor takes every file of a call-up in one start (%F): this start's file is
  // command.argv[fileIndex], where the others go after it.
  bool takesAllFiles = false;
  std::size_t fileIndex = 0;
};

}  // namespace ravelko
