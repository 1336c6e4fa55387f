// The form without its window: what the controls hold, how creation fills them from the settings,
// what the call-up command comes to and what a close writes. No Qt: the window maps these values to
// its controls, and a run without a display works on them alone.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "callup/call_up.h"
#include "settings/ravelko_settings.h"
#include "settings/settings_store.h"

namespace ravelko {

// What the form's controls hold. Texts are cp932, as the edit boxes hold them.
struct FormValues {
  std::int32_t left = 0;  // the window's edges in screen pixels
  std::int32_t top = 0;
  std::string logDirectory;     // Edit1
  std::string editor;           // Edit2
  bool includeHeld = false;     // CheckBox1
  bool autoExit = true;         // CheckBox2
  std::int16_t fontHeight = 0;  // the window font's height (negative: character height, pixels)
  std::string winePrefix;       // the Wine prefix kept in the settings (no control shows it)
  bool operator==(const FormValues&) const = default;
};

// The screen the window is placed on and the window's outer size for centring, in screen pixels.
struct ScreenFit {
  int screenWidth = 0;
  int screenHeight = 0;
  int outerWidth = 0;
  int outerHeight = 0;
};

// A text as an edit box holds it: cut at 255 bytes, and through the host's text form and back,
// which keeps every byte (cp932::ToUtf8Kept), so a close writes back what creation read.
std::string EditBoxText(std::string_view cp932);

// Creation: the controls' values from the stored settings. On a screen each edge follows the
// stored-position rule; without one (no display) the stored edges stay as they were read, so a run
// without a window writes back the position the next window will start from. An empty log
// directory is the program directory (a DOS name with its trailing backslash).
FormValues FormValuesFromSettings(const RavelkoSettings& stored, const std::optional<ScreenFit>& screen,
                                  std::string_view programDirectoryDos);

// What a first run found, or was given, for the log directory and the Wine prefix: empty texts
// when nothing (cp932; the prefix a host path).
struct FirstRunFinding {
  std::string logDirectoryDos;  // the folder of the to-do list found in a prefix
  std::string winePrefix;       // the prefix it was found in, or the one WINEPREFIX gave
};

// Creation as above, with what a first run found taking the place of what is not stored: the
// found folder for an empty log directory (before the program directory), the found prefix for
// an empty one.
FormValues FormValuesFromSettings(const RavelkoSettings& stored, const std::optional<ScreenFit>& screen,
                                  std::string_view programDirectoryDos, const FirstRunFinding& finding);

// Close: the settings a close writes from the controls' values: the log directory in ANSI lower
// case, the editor's program word in lower case (each as it is when it is a host path), the font's
// size as the font reports it back.
RavelkoSettings SettingsFromForm(const FormValues& form);

// The text of an error that ends a handler, as the error box shows it (cp932, without "。").
std::string ErrorText(const std::exception& error);

// What the call-up command's call-up came to: its report when it ran to its end, else the error's
// text; and the list it tried (its DOS name), which a run without a window names with an error.
struct CallUpOutcome {
  std::optional<std::string> errorText;
  CallUpReport report;
  std::string listPath;
  bool failed() const noexcept { return errorText.has_value(); }
};

// Services for one call-up (HostCallUpServices in the program, a recorder in tests).
using CallUpServicesFactory = std::function<std::unique_ptr<CallUpServices>()>;

// Runs one call-up on the form's log directory, editor and held option, with services made for it.
CallUpOutcome RunFormCallUp(const FormValues& form, const CallUpServicesFactory& makeServices);

// The error box's text for the editor starts of one call-up that failed (cp932, without the closing
// "。" the box adds): one line for each distinct program and reason, in the order they first
// failed, "エディタを起動できません: NOTEPAD.EXE (プログラムが見つかりません)", with the number of files
// when more than one; each line but the last ends in "。" of its own. nullopt when none failed.
// editor: the editor text of the call-up, whose program word names the program as the user gave it.
// A failure that names the Wine prefix (winePrefix, a host path; empty: none) is one that came of
// the prefix's drive map: a program looked for by a DOS or bare name that was not found, or a
// prefix refused ("(プログラムが見つかりません、Wine プレフィックス: /home/me/.wine)").
std::optional<std::string> FailedStartsText(std::string_view editor, const std::vector<FailedStart>& failed,
                                            std::string_view winePrefix = {});

// Whether a failed start came of the drive map: kNotFound for a program word that is no host path,
// or kRefusedPrefix.
bool StartFailureNamesPrefix(std::string_view editor, StartFailure failure);

// A list error as it is shown: a list with a DOS name was looked for through the drive map of a Wine
// prefix, so its error names that prefix (a host path, UTF-8), "無効なドライブです (Wine プレフィックス:
// /home/me/.wine)"; a host path's error, or one with no prefix given, stays as it is. cp932.
std::string ListErrorText(std::string_view errorText, std::string_view listPath, std::string_view winePrefix);

// What the call-up command shows in the error box when its call-up is done: the error's text (a
// list error naming the prefix, see ListErrorText), else the failed starts' text; nullopt when all
// went well (no candidate, or only missing files, too).
std::optional<std::string> CallUpBoxText(const CallUpOutcome& outcome, std::string_view editor,
                                         std::string_view winePrefix = {});

// After a call-up that ran to its end with every editor started the window closes when the automatic
// exit is on; after an error or a failed start (the box shows it) it stays open.
bool ClosesAfterCallUp(const CallUpOutcome& outcome, bool autoExit);

// A refused settings write: its error text (cp932, without "。") and why, as an errno value (0
// when not known). placeRefused: the place itself is refused (another user could have prepared
// it), so that no later close could write either: the window closes after the box.
struct SettingsWriteFailure {
  std::string text;
  int reason = 0;
  bool placeRefused = false;
  bool operator==(const SettingsWriteFailure&) const = default;
};

// The close's write: the settings keys in their order into the settings file, with one replacement
// of the file. The refused write's failure, or nullopt when all were written; a refused write
// leaves the old file whole.
std::optional<SettingsWriteFailure> WriteFormSettings(SettingsStore& store, const FormValues& form);

}  // namespace ravelko
