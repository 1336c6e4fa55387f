// Which display the window is to start on, decided before any Qt starts: Qt's platform plugins end
// the process (abort) when the one they try cannot connect, so the program looks for itself first.
// The rules here are pure; app/display_probe.h does the looking.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/programs/display_answer.h"

namespace ravelko {

// The platforms Qt would try, in its order: QT_QPA_PLATFORM's list when it is set ("wayland;xcb",
// each maybe with ":options"); otherwise Wayland first when WAYLAND_DISPLAY is set or the session
// is a Wayland one, then X11. A variable set to the empty text counts as unset.
std::vector<std::string> PlatformCandidates(const char* qpaPlatform, const char* waylandDisplay,
                                            const char* sessionType);

// How a candidate is looked at: an X11 or Wayland connection, none needed (a platform without a
// screen), or by starting the platform itself.
enum class PlatformKind { kX11, kWayland, kWithoutScreen, kOther };
PlatformKind KindOfPlatform(std::string_view candidate);

// Why a candidate could not be opened (`answer` is not kAnswers), for the one line below. Names
// from the environment are shown with their control bytes as control pictures.
std::string X11Unreachable(const char* display, DisplayAnswer answer = DisplayAnswer::kNoServer);
std::string WaylandUnreachable(const char* waylandDisplay, DisplayAnswer answer = DisplayAnswer::kNoServer);
std::string PlatformCannotStart(std::string_view candidate);

// The line (without its line end) a start prints when no candidate could be opened: why, then
// what happens instead: with "/a" the call-up runs without a window, without it nothing is done.
std::string CannotOpenDisplayLine(const std::vector<std::string>& reasons, bool autoCallUp);

}  // namespace ravelko
