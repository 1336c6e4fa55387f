/*
 * Turns environment values into an ordered list of Qt platform names, sorts each name by the check
 * it needs, and words the reasons when a display does not open. DisplayLook walks the list from
 * PlatformCandidates, switches on KindOfPlatform and gathers the reason texts, which
 * CannotOpenDisplayLine joins into one line. Nothing here keeps state or reads the environment:
 * callers pass the values in.
 */
#include "app/display_choice.h"

#include <algorithm>

#include "app/launch_rules.h"
#include "text/control_picture.h"
#include "text/env_value.h"

namespace ravelko {
namespace {

std::string Shown(std::string_view name) {
  return "\"" + ShownText(name) + "\"";
}

std::string AnswerTime() {
  const auto ms = kDisplayAnswerTime.count();
  // Whole seconds are shortened: 2000 gives "2 s", while 1500 stays "1500 ms".
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

std::vector<std::string> PlatformCandidates(const char* qpaPlatform, const char* waylandDisplay,
                                            const char* sessionType) {
  std::vector<std::string> candidates;
  if (IsSet(qpaPlatform)) {
    const std::string_view list = qpaPlatform;
    for (std::size_t start = 0; start <= list.size();) {
      // The min turns npos into the list's end; without it, end + 1 would wrap to 0 and the loop
      // would start over. In "wayland;;xcb" the pieces are 0-7, 8-8 (empty, skipped) and 9-12,
      // then start is 13 and the loop ends.
      const std::size_t end = std::min(list.find(';', start), list.size());
      if (end > start) candidates.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
    // A list of separators alone, such as ";", returns empty and does not fall back to the
    // defaults below; DisplayLook::Choice gives a reason for that case.
    return candidates;
  }
  if (IsSet(waylandDisplay) || (sessionType != nullptr && std::string_view(sessionType) == "wayland"))
    candidates.emplace_back("wayland");
  candidates.emplace_back("xcb");
  return candidates;
}

PlatformKind KindOfPlatform(std::string_view candidate) {
  // Without a ':' find gives npos and substr keeps the whole name, so "xcb" and "xcb:option" both
  // compare as "xcb".
  const std::string_view base = candidate.substr(0, candidate.find(':'));
  if (base == "xcb") return PlatformKind::kX11;
  if (base.starts_with("wayland")) return PlatformKind::kWayland;  // "wayland", "wayland-egl", ...
  if (IsHeadlessPlatform(base)) return PlatformKind::kWithoutScreen;
  return PlatformKind::kOther;
}

std::string X11Unreachable(const char* display, DisplayAnswer answer) {
  if (!IsSet(display) || answer == DisplayAnswer::kNotNamed) return "DISPLAY names no X11 display";
  const std::string named = "the X11 display " + Shown(display);
  if (answer == DisplayAnswer::kNoScreen) return named + " has no such screen";
  if (answer == DisplayAnswer::kSilent) return named + " does not answer within " + AnswerTime();
  return named + " does not answer";
}

std::string WaylandUnreachable(const char* waylandDisplay, DisplayAnswer answer) {
  // An unset name is shown as "wayland-0", the socket name libwayland falls back to.
  const std::string named = Shown(IsSet(waylandDisplay) ? waylandDisplay : "wayland-0");
  if (answer == DisplayAnswer::kSilent)
    return "the Wayland compositor at " + named + " does not answer within " + AnswerTime();
  return "no Wayland compositor answers at " + named;
}

std::string PlatformCannotStart(std::string_view candidate) {
  return "the Qt platform " + Shown(candidate) + " cannot start";
}

std::string CannotOpenDisplayLine(const std::vector<std::string>& reasons, bool autoCallUp) {
  std::string line = "ravelko: cannot open a display (";
  for (std::size_t i = 0; i < reasons.size(); ++i) line += (i > 0 ? "; " : "") + reasons[i];
  line += autoCallUp ? "); running the call-up without a window"
                     : "); without one only \"ravelko /a\" runs (one call-up, then it closes)";
  return line;
}

}  // namespace ravelko
