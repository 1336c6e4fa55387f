/*
 * Holds the decisions a start makes from its arguments, environment and results: whether a display
 * is named, what the command line asks, which exit status ends the run, and what its error lines
 * say. The functions keep no state; main.cpp and headless_run.cpp call them and do the printing.
 * The line builders work in a fixed order: code page 932 text becomes UTF-8 first, then ShownText
 * replaces control characters.
 */
#include "app/launch_rules.h"

#include <cerrno>
#include <cstring>

#include "platform/common/cp932_convert.h"
#include "platform/programs/start_failure.h"
#include "text/control_picture.h"
#include "text/env_value.h"
#include "window/model/form_model.h"
#include "window/rules/window_rules.h"

namespace ravelko {
bool NeedsOffscreenPlatform(const char* display, const char* waylandDisplay, const char* qpaPlatform) {
  // The session type is not looked at: a Wayland session with all three variables unset still
  // counts as having no display.
  return !IsSet(display) && !IsSet(waylandDisplay) && !IsSet(qpaPlatform);
}

bool IsHeadlessPlatform(std::string_view platformName) {
  return platformName == "offscreen" || platformName == "minimal";
}

bool FirstShowStandsForActivation(std::string_view platformName) {
  return platformName.starts_with("wayland");  // "wayland", "wayland-egl", "wayland-brcm" ...
}

bool EndsWithoutPlatformTeardown(std::string_view platformName) {
  // The same test as FirstShowStandsForActivation, but a separate question: a change to one answer
  // need not hold for the other.
  return platformName.starts_with("wayland");
}

bool RunsWithoutDisplay(const char* display, const char* waylandDisplay, const char* qpaPlatform) {
  // Once this is false, an unset platform means that a display is named, so the next line can
  // answer false.
  if (NeedsOffscreenPlatform(display, waylandDisplay, qpaPlatform)) return true;
  if (!IsSet(qpaPlatform)) return false;
  const std::string_view named = qpaPlatform;
  // Only a single platform is recognised here. "minimal:x" is cut to "minimal" and gives true;
  // "offscreen;xcb" matches neither name and gives false, so its entries are left to
  // PlatformCandidates and DisplayLook.
  return IsHeadlessPlatform(named.substr(0, named.find(':')));
}

std::string ArgumentText(int argc, const char* const* argv) {
  std::string utf8;
  // Starts at 1 to pass over the program name; with no arguments the text is empty. The arguments
  // "/a" and "x" give "/a x".
  for (int i = 1; i < argc; ++i) {
    if (i > 1) utf8 += ' ';
    utf8 += argv[i];
  }
  return cp932::FromUtf8(utf8);
}

ProgramRequest ProgramRequestFor(int argc, const char* const* argv) {
  // The count is tested before argv[1] is read, and the null test comes before the string_view,
  // which must not be built from a null pointer.
  if (argc < 2 || argv[1] == nullptr) return ProgramRequest::kStart;
  const std::string_view first = argv[1];
  if (first == "--help") return ProgramRequest::kHelp;
  if (first == "--version") return ProgramRequest::kVersion;
  return ProgramRequest::kStart;
}

std::string ProgramHelpText() {
  // The statuses 0 to 4 are written out as text here, so a change to the kExit constants has to be
  // repeated in this list.
  return "usage: ravelko [/a]\n"
         "Opens each send-text file waiting in Bolvane's to-do list (todolst2.dat) in the\n"
         "editor of your choice, one editor start per file.\n"
         "\n"
         "  /a         run one call-up as soon as the window is first active and, with\n"
         "             the automatic exit on, close again; without a display it runs\n"
         "             the call-up, writes the settings and exits\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "Any other argument is ignored. The settings are ravelko.ini beside the program\n"
         "when it is there or that folder is writable, else\n"
         "$XDG_CONFIG_HOME/ravelko/ravelko.ini (~/.config/ravelko/ravelko.ini).\n"
         "\n"
         "Only one copy runs: a second start ends at once, without a call-up (also with\n"
         "/a), and leaves the running window as it is.\n"
         "Windows editors run through Wine in Japanese (LC_ALL=ja_JP.UTF-8), whatever the\n"
         "desktop's language; when the system has no ja_JP.UTF-8, one is built once into\n"
         "$XDG_CACHE_HOME/ravelko/locale (~/.cache/ravelko/locale). Native editors keep\n"
         "the locale.\n"
         "\n"
         "Without a display, or when the display named cannot be opened (one line says\n"
         "why), \"/a\" runs the call-up without a window. Exit status:\n"
         "  0  the call-up ran and the settings were written; the window closed; or a\n"
         "     second copy that would show a window ended at once\n"
         "  1  an error: the to-do list could not be read, or the settings not written\n"
         "  2  no display, and no \"/a\": nothing to do\n"
         "  3  an editor start failed (one line per failed start on standard error)\n"
         "  4  \"/a\" without a window while another copy runs: no call-up ran\n"
         "See ravelko(1).\n";
}

std::string ProgramVersionText(std::string_view version) {
  return "ravelko " + std::string(version) + "\n";
}

SecondCopyEnd SecondCopyEnding(bool withoutWindow, bool autoCallUp) {
  if (withoutWindow && autoCallUp)
    return {kExitAnotherCopy, "ravelko: another copy is running; no call-up ran"};
  // The default value is status kExitDone with an empty line, for which the caller prints nothing.
  return {};
}

int HeadlessExitStatus(bool callUpFailed, bool closeAbandoned, bool startFailed) {
  // Errors are tested first: an abandoned close together with a failed editor start returns 1, not
  // 3.
  if (callUpFailed || closeAbandoned) return kExitFailed;
  return startFailed ? kExitStartFailed : kExitDone;
}

std::string FailedStartLine(std::string_view editorCp932, const FailedStart& failed,
                            std::string_view winePrefix) {
  std::string line = "ravelko: could not start \"" + cp932::ToUtf8(editorCp932) + "\" for " +
                     cp932::ToUtf8(failed.dosPath) + ": " + StartFailureText(failed.failure, failed.error);
  // The prefix is added only when one was given and StartFailureNamesPrefix accepts this editor
  // and failure.
  if (!winePrefix.empty() && StartFailureNamesPrefix(editorCp932, failed.failure))
    line += " (Wine prefix: " + std::string(winePrefix) + ")";
  // Applied to the finished line, so the editor, path, failure text and prefix are all covered at
  // once.
  return ShownText(line);
}

std::string ErrorLine(std::string_view errorTextCp932) {
  return ShownText(cp932::ToUtf8(ErrorBoxText(errorTextCp932)));
}

std::string ListErrorLine(std::string_view listPathCp932, std::string_view errorTextCp932) {
  // ErrorLine has already passed its part through ShownText, so only the path and its separator
  // are wrapped here.
  return ShownText(cp932::ToUtf8(listPathCp932) + ": ") + ErrorLine(errorTextCp932);
}

bool IsReasonBeyondTheFile(int reason) {
  // These errno values mean the process's or the system's file table is full, or memory has run
  // out; another file would fail in the same way.
  return reason == EMFILE || reason == ENFILE || reason == ENOMEM;
}

std::string SettingsRefusalLine(const SettingsLocation& location) {
  return ShownText("ravelko: " + SettingsRefusalText(location));
}

std::string RefusedPrefixLine(std::string_view prefixHostPath) {
  return ShownText(
      "ravelko: the Wine prefix " + std::string(prefixHostPath) +
      " is not used: it belongs to another user (Wine refuses it too); no drive is read through it");
}

std::string SettingsWriteErrorLine(std::string_view textCp932, int reason) {
  std::string line = ErrorLine(textCp932);
  // ENOMEM, for example, adds the system's description in parentheses, while EACCES adds nothing
  // and leaves the error text alone.
  if (IsReasonBeyondTheFile(reason)) line += std::string(" (") + std::strerror(reason) + ")";
  return line;
}

}  // namespace ravelko
