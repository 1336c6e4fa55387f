// The program start's own rules, kept free of Qt so they can be tested as plain functions.
#pragma once

#include <string>
#include <string_view>

#include "callup/call_up.h"
#include "settings/settings_location.h"

namespace ravelko {

// True when nothing names a display or a platform plugin, so no window can be shown (one half of
// RunsWithoutDisplay). A variable set to the empty text counts as unset.
bool NeedsOffscreenPlatform(const char* display, const char* waylandDisplay, const char* qpaPlatform);

// True for the Qt platforms on which nobody can see a window or press its buttons.
bool IsHeadlessPlatform(std::string_view platformName);

// True for the Qt platforms on which a program cannot make its own window active (a Wayland
// compositor activates a window only on its own terms, and may never do so for a new one): there
// the window's first showing on the screen stands for its first activation.
bool FirstShowStandsForActivation(std::string_view platformName);

// True for the Qt platforms whose own teardown can hang at the program's end (Qt 6.4's Wayland
// platform: its event thread can wait for ever on a display read while the program waits for it).
// Once the window has closed and everything of the program's is done, the process ends without it.
bool EndsWithoutPlatformTeardown(std::string_view platformName);

// True when the program is to run without a window, before any Qt is started: nothing names a
// display or a platform, or the platform named ("offscreen", "minimal:..." with its options) is one
// on which nobody sees a window.
bool RunsWithoutDisplay(const char* display, const char* waylandDisplay, const char* qpaPlatform);

// The argument text: the arguments after the program name joined by blanks, converted from the
// host's UTF-8 to code page 932 (a character that does not convert becomes '?').
std::string ArgumentText(int argc, const char* const* argv);

// Exit statuses of a run without a display.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;       // the call-up or the closing's settings write failed
inline constexpr int kExitNoDisplay = 2;    // started without "/a": nothing to do without a display
inline constexpr int kExitStartFailed = 3;  // the call-up ran, but an editor start failed
inline constexpr int kExitAnotherCopy = 4;  // "/a" without a window while another copy runs

// A second copy ends at once. One that would show a window ends as the old program's did (0,
// silently); a run without a window for "/a" says that no call-up ran, since a script has nothing
// else to go by. The status, and the line for standard error (empty for none).
struct SecondCopyEnd {
  int status = kExitDone;
  std::string line;
};
SecondCopyEnd SecondCopyEnding(bool withoutWindow, bool autoCallUp);

// The exit status of a headless "/a" run from how its call-up and its close went: an error (the
// call-up or the closing's settings write) counts before a failed editor start.
int HeadlessExitStatus(bool callUpFailed, bool closeAbandoned, bool startFailed);

// The lines a run without a window prints (UTF-8, without the line end), every control character
// shown as a picture (text/control_picture.h), so that no name from a list or a folder reaches
// the terminal raw.
// A failed editor start: the editor text, the file and why.
std::string FailedStartLine(std::string_view editorCp932, const FailedStart& failed,
                            std::string_view winePrefix = {});
// An error that ends the run: its text and "。".
std::string ErrorLine(std::string_view errorTextCp932);
// An error of the call-up: the DOS name of the list it tried, then the error's text and "。".
std::string ListErrorLine(std::string_view listPathCp932, std::string_view errorTextCp932);

// Settings that are not used because another user could have prepared them (UTF-8).
std::string SettingsRefusalLine(const SettingsLocation& location);

// A Wine prefix that is not the user's own, refused whole as Wine refuses it (UTF-8).
std::string RefusedPrefixLine(std::string_view prefixHostPath);

// True for a reason a settings write was refused that lies with the process or the system rather
// than with the file (EMFILE, ENFILE, ENOMEM): the file's own text cannot tell the user that.
bool IsReasonBeyondTheFile(int reason);

// The line a run without a window prints for a refused settings write (UTF-8): the window's text
// and "。", and in parentheses the reason when it lies beyond the file.
std::string SettingsWriteErrorLine(std::string_view textCp932, int reason);

// What the command line asks of the program. "--help" or "--version" as the first argument prints
// that text and ends; any other command line starts the program as before ("/a" as its first word
// runs the automatic call-up).
enum class ProgramRequest { kStart, kHelp, kVersion };
ProgramRequest ProgramRequestFor(int argc, const char* const* argv);

// The texts of --help and --version.
std::string ProgramHelpText();
std::string ProgramVersionText(std::string_view version);

}  // namespace ravelko
