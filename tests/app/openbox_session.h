// Openbox on a test's X server, as the desktop tests start it, and the window texts they look for.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/child_process.h"
#include "tests/support/temp_dir.h"

namespace ravelko::testing {

inline constexpr char kOpenbox[] = "/usr/bin/openbox";
inline constexpr char kWindowCaption[] = "送信ﾃｷｽﾄﾗﾝﾁｬ for Bolvane";
inline constexpr char kApplicationTitle[] = "送信ﾃｷｽﾄﾗﾝﾁｬ forＢolvane";

inline bool OpenboxAvailable() {
  return ::access(kOpenbox, X_OK) == 0;
}

// Starts openbox on `display` with a home of its own in `dir`; null when it did not come up.
// Openbox names itself on the root window before it takes over the mapping of windows; the command
// it runs at the end of its start is the sign that it manages new windows.
inline std::unique_ptr<ChildProcess> StartOpenbox(const std::string& display, const TempDir& dir) {
  const std::filesystem::path home = dir.MakeDir("openbox-home");
  const std::filesystem::path ready = home / "ready";
  auto openbox = std::make_unique<ChildProcess>(
      std::vector<std::string>{kOpenbox, "--startup", "/usr/bin/touch " + ready.string()},
      std::map<std::string, std::string>{{"DISPLAY", display},
                                         {"HOME", home.string()},
                                         {"XDG_CONFIG_HOME", (home / "config").string()},
                                         {"XDG_CACHE_HOME", (home / "cache").string()},
                                         {"PATH", "/usr/bin:/bin"}},
      dir.path() / "openbox.log");
  if (!WaitUntil([&] { return std::filesystem::exists(ready); })) return nullptr;
  return openbox;
}

}  // namespace ravelko::testing
