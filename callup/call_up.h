// One call-up: read the to-do list in the log directory, scan it, start the editor on each path
// that names an existing file, skipping a path equal to the one started just before.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/start/start_command.h"

namespace ravelko {

// The system services a call-up needs; tests put a recorder in their place.
class CallUpServices {
 public:
  virtual ~CallUpServices() = default;
  // Reads the list file whole (a DOS name, or a host path when it begins with '/'); raises
  // PlatformError.
  virtual std::vector<unsigned char> ReadList(const std::string& listPath) = 0;
  // The existence test: the host path of the ordinary file of that DOS name, nullopt if none.
  virtual std::optional<std::string> FindFile(const std::string& dosName) = 0;
  // What starting the editor on one file would run, or why nothing would; starts nothing. editor
  // is the editor text as the system sees it (up to a zero byte), dosPath the file's path as the
  // list gives it (up to a zero byte), hostPath the file the existence test found.
  virtual StartResult PlanStart(const std::string& editor, const std::string& dosPath,
                                const std::string& hostPath) = 0;
  // Carries out a start PlanStart planned (its failure is kNone).
  virtual StartOutcome Start(const StartResult& plan) = 0;
  // Carries out a call-up's planned starts in their order, an outcome for each. Services that can
  // start a batch more cheaply than one by one do so here.
  virtual std::vector<StartOutcome> StartAll(const std::vector<StartResult>& plans) {
    std::vector<StartOutcome> outcomes;
    outcomes.reserve(plans.size());
    for (const StartResult& plan : plans) outcomes.push_back(Start(plan));
    return outcomes;
  }
};

// A start that failed: the file it was for (its DOS path) and why.
struct FailedStart : StartOutcome {
  FailedStart(std::string path, StartFailure why, int errorNumber)
      : StartOutcome{why, errorNumber}, dosPath(std::move(path)) {}
  std::string dosPath;
  bool operator==(const FailedStart&) const = default;
};

// What a call-up did. A run without a window prints a line for each failed start; the window
// shows them in one error box.
struct CallUpReport {
  std::size_t started = 0;
  std::vector<FailedStart> failedStarts;
};

// "todolst2.dat" in the log directory: joined without a separator when the last character is a
// backslash (a trail byte 0x5C is none), with "\" otherwise; cut at 255 bytes. A log directory
// that is a host path ('/home/me/log') is joined with '/' instead, and the list read as that host
// file.
std::string ListPath(std::string_view logDirectory);

// Runs one call-up: reads the list, plans it candidate by candidate (callup/call_up_plan.h) and
// then makes the planned starts in their order, in one batch; the starts of an editor that takes
// all files (%F) are joined into one, the batch's last (JoinStarts), and when that one fails, each
// of its files is a failed start. Raises PlatformError when the list cannot be opened or read.
CallUpReport CallUp(std::string_view logDirectory, std::string_view editor, bool includeHeld,
                    CallUpServices& services);

}  // namespace ravelko
