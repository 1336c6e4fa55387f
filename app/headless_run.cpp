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
  // Settings another user could have prepared are neither read nor written, and nothing they name
  // runs: with no one to set the window right, the run ends there.
  if (run.settings.refusal != SettingsRefusal::kNone) {
    std::fprintf(errors, "ravelko: %s\n", SettingsRefusalText(run.settings).c_str());
    std::fflush(errors);
    return HeadlessExitStatus(false, true, false);
  }
  const FormValues form = FormValuesFromSettings(
      LoadRavelkoSettings(SettingsStore(run.settings.hostPath, run.settings.dosName, run.settings.folder)),
      std::nullopt, run.programDirectoryDos, run.firstRun);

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
