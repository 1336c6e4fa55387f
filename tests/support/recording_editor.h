// An editor stand-in for start tests: a shell script that records, per run, its arguments, whether
// its standard input, output and error are /dev/null, its open descriptors and its session. Records are files
// named after the script's pid in a folder beside it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/script_running.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace ravelko::testing {

class RecordingEditor {
 public:
  struct Run {
    std::vector<std::string> args;
    bool stdinIsDevNull = false;
    bool stdoutIsDevNull = false;
    bool stderrIsDevNull = false;
    std::vector<int> fds;
    long session = -1;
    std::string blockedSignals;  // SigBlk of /proc/PID/status, hexadecimal
    std::string ignoredSignals;  // SigIgn
    std::string winePrefix;      // $WINEPREFIX as the run saw it ("" when unset)
    std::string lcAll;           // $LC_ALL, the same
    std::string locPath;         // $LOCPATH, the same
  };

  // Writes the script at `script` (made executable) and its empty records folder beside it.
  explicit RecordingEditor(std::filesystem::path script)
      : script_(std::move(script)),
        records_(script_.parent_path() / (script_.filename().string() + ".records")) {
    std::filesystem::create_directories(records_);
    std::filesystem::create_directories(script_.parent_path());
    std::ofstream out(script_, std::ios::trunc);
    // Shell builtins only, so that the script runs whatever PATH a test sets.
    out << "#!/bin/sh\n"
        << "out='" << records_.string()
        << "'/$$\n"
        // Looked at before any redirection of the script's own.
        << "o=0; [ /proc/$$/fd/1 -ef /dev/null ] && o=1; e=0; [ /proc/$$/fd/2 -ef /dev/null ] && e=1\n"
        << "echo \"$o $e\" > \"$out.outputs\"\n"
        << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.args\"\n"
        << "if [ /proc/$$/fd/0 -ef /dev/null ]; then echo 1; else echo 0; fi > \"$out.stdin\"\n"
        << "for f in /proc/$$/fd/*; do echo \"${f##*/}\"; done > \"$out.fds\"\n"
        << "read -r stat < /proc/$$/stat; set -- $stat; echo \"$6\" > \"$out.sid\"\n"
        << "while read -r key value; do case $key in SigBlk:) blk=$value;; SigIgn:) ign=$value;; esac;"
        << " done < /proc/$$/status; echo \"$blk $ign\" > \"$out.signals\"\n"
        << "printf '%s' \"$WINEPREFIX\" > \"$out.wineprefix\"\n"
        << "printf '%s' \"$LC_ALL\" > \"$out.lcall\"; printf '%s' \"$LOCPATH\" > \"$out.locpath\"\n"
        << ": > \"$out.done\"\n";
    out.close();
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
  }

  const std::filesystem::path& script() const { return script_; }

  // Call once every start has been made (the call-up returned, the program ended). Waits until
  // `count` runs have finished and no process runs the script any more (at most 30 s, then fails),
  // and returns every finished run, sorted by arguments. A start returns once the script runs, so
  // a run too many is either finished by then or still running, and shows either way.
  std::vector<Run> WaitForRuns(std::size_t count) const {
    WaitUntil([&] { return DoneCount() >= count && !ScriptRunning(script_); }, std::chrono::seconds(30),
              std::chrono::milliseconds(10));
    EXPECT_FALSE(ScriptRunning(script_)) << "an editor run did not end";
    std::vector<Run> runs;
    for (const auto& entry : std::filesystem::directory_iterator(records_)) {
      if (entry.path().extension() != ".done") continue;
      const std::filesystem::path base = records_ / entry.path().stem();
      Run run;
      std::string args = Slurp(base.string() + ".args");
      std::size_t start = 0;
      for (std::size_t zero; (zero = args.find('\0', start)) != std::string::npos; start = zero + 1)
        run.args.push_back(args.substr(start, zero - start));
      run.stdinIsDevNull = Slurp(base.string() + ".stdin") == "1\n";
      std::istringstream(Slurp(base.string() + ".outputs")) >> run.stdoutIsDevNull >> run.stderrIsDevNull;
      std::istringstream fds(Slurp(base.string() + ".fds"));
      for (int fd; fds >> fd;) run.fds.push_back(fd);
      std::istringstream(Slurp(base.string() + ".sid")) >> run.session;
      std::istringstream(Slurp(base.string() + ".signals")) >> run.blockedSignals >> run.ignoredSignals;
      run.winePrefix = Slurp(base.string() + ".wineprefix");
      run.lcAll = Slurp(base.string() + ".lcall");
      run.locPath = Slurp(base.string() + ".locpath");
      runs.push_back(std::move(run));
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.args < b.args; });
    EXPECT_GE(runs.size(), count) << "editor runs that did not finish";
    return runs;
  }

 private:
  std::size_t DoneCount() const {
    std::size_t done = 0;
    for (const auto& entry : std::filesystem::directory_iterator(records_))
      if (entry.path().extension() == ".done") ++done;
    return done;
  }

  std::filesystem::path script_;
  std::filesystem::path records_;
};

}  // namespace ravelko::testing
