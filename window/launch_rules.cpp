/*
 * Derives start and exit decisions from environment values, the platform name and the program's
 * arguments. The functions keep no state and work from their parameters alone.
 */
#include "window/launch_rules.h"

#include "platform/cp932.h"

namespace ravelko {
namespace {

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

bool NeedsOffscreenPlatform(const char* display, const char* waylandDisplay, const char* qpaPlatform) {
  return !IsSet(display) && !IsSet(waylandDisplay) && !IsSet(qpaPlatform);
}

bool IsHeadlessPlatform(std::string_view platformName) {
  return platformName == "offscreen" || platformName == "minimal";
}

bool FirstShowStandsForActivation(std::string_view platformName) {
  return platformName.starts_with("wayland");  // "wayland", "wayland-egl", "wayland-brcm" ...
}

bool EndsWithoutPlatformTeardown(std::string_view platformName) {
  return platformName.starts_with("wayland");
}

// The program name in argv[0] is skipped: {prog, /a, x} gives "/a x", and a lone program name
// gives an empty text. Blanks inside an argument are not marked, so word bounds can shift.
std::string ArgumentText(int argc, const char* const* argv) {
  std::string utf8;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) utf8 += ' ';
    utf8 += argv[i];
  }
  return cp932::FromUtf8(utf8);
}

int HeadlessExitStatus(bool callUpFailed, bool closeAbandoned) {
  return (callUpFailed || closeAbandoned) ? kExitFailed : kExitDone;
}

}  // namespace ravelko
