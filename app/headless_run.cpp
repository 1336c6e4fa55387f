#include "app/headless_run.h"

#include <optional>

#include "app/launch_rules.h"

namespace ravelko {
namespace {

void PrintLine(const std::string& lineUtf8, std::FILE* errors) {
  std::fprintf(errors, "%s\n", lineUtf8.c_str());
  std::fflush(errors);
}

}  // namespace

int RunWithoutWindow(const HeadlessRun& run, std::FILE* errors) {
  if (!run.refusedPrefix.empty()) PrintLine(RefusedPrefixLine(run.refusedPrefix), errors);
  // Settings another user could have prepared are neither read nor written, and nothing they name
  // runs: with no one to set the window right, the run ends there.
  // The one read of the settings decides: what it checked is what it read.
  const SettingsStore read(run.settings.hostPath, run.settings.dosName, run.settings.folder);
  if (read.refusal() != SettingsRefusal::kNone) {
    SettingsLocation refused = run.settings;
    if (refused.refusal == SettingsRefusal::kNone) refused.refusal = read.refusal();
    PrintLine(SettingsRefusalLine(refused), errors);
    return HeadlessExitStatus(false, true, false);
  }
  const FormValues form =
      FormValuesFromSettings(LoadRavelkoSettings(read), std::nullopt, run.programDirectoryDos, run.firstRun);

  const CallUpOutcome outcome = RunFormCallUp(form, run.makeServices);
  if (outcome.failed()) {
    PrintLine(
        ListErrorLine(outcome.listPath, ListErrorText(*outcome.errorText, outcome.listPath, run.winePrefix)),
        errors);
    return HeadlessExitStatus(true, false, false);
  }
  for (const FailedStart& failed : outcome.report.failedStarts)
    std::fprintf(errors, "%s\n", FailedStartLine(form.editor, failed, run.winePrefix).c_str());
  std::fflush(errors);
  const bool startFailed = !outcome.report.failedStarts.empty();

  SettingsStore store(run.settings.hostPath, run.settings.dosName, run.settings.folder);
  if (const std::optional<SettingsWriteFailure> error = WriteFormSettings(store, form)) {
    PrintLine(SettingsWriteErrorLine(error->text, error->reason), errors);
    return HeadlessExitStatus(false, true, startFailed);
  }
  return HeadlessExitStatus(false, false, startFailed);
}

}  // namespace ravelko
