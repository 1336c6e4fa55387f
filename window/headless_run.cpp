/*
 * Runs one call-up from the stored settings without showing a window, then writes the settings
 * back. Control passes through the refusal check, the call-up, the report of editors that did not
 * start, and the settings write, in that order. A refusal or a failed call-up returns early, so in
 * both cases no settings are written. Error texts go to the given stream, and each way out returns
 * an exit status.
 */
#include "window/headless_run.h"

#include <optional>

#include "platform/cp932_convert.h"
#include "window/launch_rules.h"
#include "window/rules/window_rules.h"

namespace ravelko {
namespace {

void PrintError(const std::string& textCp932, std::FILE* errors) {
  std::fprintf(errors, "%s\n", cp932::ToUtf8(ErrorBoxText(textCp932)).c_str());
  std::fflush(errors);
}

}  // namespace

int RunWithoutWindow(const HeadlessRun& run, std::FILE* errors) {
  // Settings another user could have prepared are neither read nor written, and nothing they name
  // runs: with no one to set the window right, the run ends there.
  if (run.settings.refusal != SettingsRefusal::kNone) {
    std::fprintf(errors, "ravelko: %s\n", SettingsRefusalText(run.settings).c_str());
    std::fflush(errors);
    return HeadlessExitStatus(false, true, false);
  }
  const FormValues form = FormValuesFromSettings(
      LoadRavelkoSettings(SettingsStore(run.settings.hostPath, run.settings.dosName, run.settings.folder)),
      std::nullopt, run.programDirectoryDos);

  const CallUpOutcome outcome = RunFormCallUp(form, run.makeServices);
  if (outcome.failed()) {
    PrintError(*outcome.errorText, errors);
    return HeadlessExitStatus(true, false, false);
  }
  for (const FailedStart& failed : outcome.report.failedStarts)
    std::fprintf(errors, "%s\n", FailedStartLine(form.editor, failed).c_str());
  std::fflush(errors);
  // Kept for the two returns below: an editor that did not start does not hold back the settings
  // write, it only counts in the exit status.
  const bool startFailed = !outcome.report.failedStarts.empty();

  SettingsStore store(run.settings.hostPath, run.settings.dosName, run.settings.folder);
  if (const std::optional<std::string> error = WriteFormSettings(store, form)) {
    PrintError(*error, errors);
    return HeadlessExitStatus(false, true, startFailed);
  }
  return HeadlessExitStatus(false, false, startFailed);
}

}  // namespace ravelko
