// What the program and its window part (app/window/, a private shared library loaded only when a
// window is shown) hand each other: plain data, so the program itself never reaches Qt. Both come
// from one build; the entries' names carry the version of this interface, so a window part left over
// from another build is not found rather than called wrongly.
#pragma once

namespace ravelko {
struct StartPlaces;
}  // namespace ravelko

extern "C" {

struct RavelkoWindowStart {
  const char* programName;             // argv[0], for Qt
  const char* platform;                // the Qt platform that was found to open ("xcb", "wayland", ...)
  const char* argumentText;            // the arguments after the program name (cp932), "/a" among them
  const ravelko::StartPlaces* places;  // the program's, read while the display was asked
};

// Shows the window and runs it until it closes; the exit status. The caller holds the single-copy
// lock for as long as this runs.
using RavelkoRunWindow = int (*)(const RavelkoWindowStart* start);

// Whether the Qt platform comes up with a screen in this process. It may end the process instead
// (a platform that fails aborts), so it is called only in a child made to try it.
using RavelkoPlatformStarts = int (*)(const char* platform);

}  // extern "C"

namespace ravelko {

inline constexpr char kWindowPartFile[] = "ravelko-window.so";
inline constexpr char kRunWindowEntry[] = "ravelko_run_window_v2";
inline constexpr char kPlatformStartsEntry[] = "ravelko_platform_starts_v1";

}  // namespace ravelko
