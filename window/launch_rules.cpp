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

std::string ArgumentText(int argc, const char* const* argv) {
  std::string utf8;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) utf8 += ' ';
    utf8 += argv[i];
  }
  return cp932::FromUtf8(utf8);
}

int HeadlessExitStatus(bool callUpFailed, bool closeAbandoned, bool startFailed) {
  if (callUpFailed || closeAbandoned) return kExitFailed;
  return startFailed ? kExitStartFailed : kExitDone;
}

std::string FailedStartLine(std::string_view editorCp932, const FailedStart& failed) {
  return "ravelko: could not start \"" + cp932::ToUtf8(editorCp932) + "\" for " +
         cp932::ToUtf8(failed.dosPath) + ": " + failed.failure;
}

}  // namespace ravelko
