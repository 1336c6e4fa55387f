// A desktop for a test: a private X server, the probe that reads it, and openbox on it where the
// test asks for a window manager; and the window texts the desktop tests look for.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/child_process.h"
#include "tests/app/x11_probe.h"
#include "tests/app/xvfb_server.h"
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

// The X server, its probe and (when asked for) openbox, each up before the next starts.
struct TestDesktop {
  std::unique_ptr<XvfbServer> server;
  std::unique_ptr<X11Probe> probe;
  std::unique_ptr<ChildProcess> wm;

  // Empty when everything asked for runs, else what did not start.
  std::string Start(const TempDir& dir, bool withOpenbox) {
    server = std::make_unique<XvfbServer>();
    if (server->display().empty()) return "Xvfb did not start";
    probe = std::make_unique<X11Probe>(server->display());
    if (!probe->connected()) return "the probe could not connect to Xvfb";
    if (!withOpenbox) return "";
    wm = StartOpenbox(server->display(), dir);
    return wm ? "" : "openbox did not start";
  }
};

}  // namespace ravelko::testing
