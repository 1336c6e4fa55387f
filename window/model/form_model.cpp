/*
 * Carries the form's values from the stored settings to the controls, through a call-up, and back
 * to the settings at a close. A FormValues filled by FormValuesFromSettings feeds RunFormCallUp,
 * whose CallUpOutcome then decides both the error box's text and whether the window closes.
 * SettingsFromForm and WriteFormSettings take the same struct the other way. The functions share
 * no state, and standard exceptions from a call-up or a settings write end here as values.
 */
#include "window/model/form_model.h"

#include <algorithm>
#include <new>

#include "platform/common/cp932_convert.h"
#include "platform/places/platform_error.h"
#include "platform/programs/start_failure.h"
#include "text/cp932_bytes.h"
#include "text/editor_text.h"
#include "text/editor_words.h"
#include "text/host_path.h"
#include "text/short_text.h"
#include "window/rules/normalize_dir.h"
#include "window/rules/window_rules.h"

namespace ravelko {

std::string EditBoxText(std::string_view cp932) {
  // Cut before the conversion and again after it, so that the result keeps the length limit
  // whatever the round trip gives back.
  return CutShort(cp932::FromUtf8Kept(cp932::ToUtf8Kept(CutShort(cp932))));
}

FormValues FormValuesFromSettings(const RavelkoSettings& stored, const std::optional<ScreenFit>& screen,
                                  std::string_view programDirectoryDos) {
  FormValues form;
  form.left = stored.formLeft;
  form.top = stored.formTop;
  if (screen) {
    form.left = WindowEdgeFromStored(stored.formLeft, screen->screenWidth, screen->outerWidth);
    form.top = WindowEdgeFromStored(stored.formTop, screen->screenHeight, screen->outerHeight);
  }
  const std::string_view logDirectory = stored.bolvane.empty() ? programDirectoryDos : stored.bolvane;
  form.logDirectory = EditBoxText(NormalizeDirectory(logDirectory));
  form.editor = EditBoxText(EditorTextShown(stored.editor));
  form.includeHeld = stored.icedFile;
  form.autoExit = stored.autoExit;
  // The form holds a height, not points. SettingsFromForm computes points from it again, so a
  // close writes that result and not the number that was read.
  form.fontHeight = FontHeightFromPoints(NarrowFontSize(stored.fontSize));
  form.winePrefix = stored.winePrefix;
  return form;
}

FormValues FormValuesFromSettings(const RavelkoSettings& stored, const std::optional<ScreenFit>& screen,
                                  std::string_view programDirectoryDos, const FirstRunFinding& finding) {
  // The other overload uses its directory argument only when no log directory is stored, so
  // handing it the found folder in place of the program directory is enough. With "D:\X" stored,
  // found is false and the finding's folder is ignored.
  const bool found = stored.bolvane.empty() && !finding.logDirectoryDos.empty();
  FormValues form =
      FormValuesFromSettings(stored, screen, found ? finding.logDirectoryDos : programDirectoryDos);
  // Filled apart from the directory: a stored log directory does not keep a found prefix out.
  if (form.winePrefix.empty()) form.winePrefix = finding.winePrefix;
  return form;
}

RavelkoSettings SettingsFromForm(const FormValues& form) {
  RavelkoSettings values;
  values.formLeft = form.left;
  values.formTop = form.top;
  values.bolvane = LogDirectoryStored(form.logDirectory);
  values.editor = EditorTextStored(form.editor);
  values.icedFile = form.includeHeld;
  values.autoExit = form.autoExit;
  values.fontSize = FontPointsFromHeight(form.fontHeight);
  values.winePrefix = form.winePrefix;
  return values;
}

std::string ErrorText(const std::exception& error) {
  // The specific types come first, since what() would lose their own texts. Only what() is taken
  // as UTF-8 and converted.
  if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) return platform->text();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return OutOfMemoryText();
  return cp932::FromUtf8(error.what());
}

CallUpOutcome RunFormCallUp(const FormValues& form, const CallUpServicesFactory& makeServices) {
  CallUpOutcome outcome;
  // Set before the try, so that the outcome names the list even when making the services throws.
  outcome.listPath = ListPath(form.logDirectory);
  try {
    const std::unique_ptr<CallUpServices> services = makeServices();
    // A throw leaves the report as it was constructed, so test failed() before reading anything
    // from it.
    outcome.report = CallUp(form.logDirectory, form.editor, form.includeHeld, *services);
  } catch (const std::exception& error) {
    outcome.errorText = ErrorText(error);
  }
  return outcome;
}

bool StartFailureNamesPrefix(std::string_view editor, StartFailure failure) {
  if (failure == StartFailure::kRefusedPrefix) return true;
  return failure == StartFailure::kNotFound && !IsHostPath(SplitEditorText(editor).program);
}

namespace {

// The Wine prefix an error box names, "Wine プレフィックス: /home/me/.wine".
std::string PrefixNote(std::string_view winePrefix) {
  return cp932::Literal("Wine プレフィックス: ") + cp932::FromUtf8Kept(winePrefix);
}

}  // namespace

std::optional<std::string> FailedStartsText(std::string_view editor, const std::vector<FailedStart>& failed,
                                            std::string_view winePrefix) {
  if (failed.empty()) return std::nullopt;
  // The editor is the same for every start of a call-up; the reasons may differ (the system's own
  // errors).
  std::string program = SplitEditorText(editor).program;
  if (program.empty()) program = "\"\"";  // an empty editor text: say so rather than nothing
  struct Line {
    StartFailure failure;
    int error;
    std::size_t files;
  };
  std::vector<Line> lines;
  for (const FailedStart& start : failed) {
    // The number counts only for kSystem. Zero for the other reasons lets their starts share one
    // line whatever number they carry.
    const int error = start.failure == StartFailure::kSystem ? start.error : 0;
    auto same = std::find_if(lines.begin(), lines.end(), [&](const Line& line) {
      return line.failure == start.failure && line.error == error;
    });
    // Appending at the end keeps the order of first failure. Not found, system error 13, not found
    // gives two lines: not found with 2 files, then error 13 with 1.
    if (same == lines.end())
      lines.push_back({start.failure, error, 1});
    else
      ++same->files;
  }
  std::string text;
  for (const Line& line : lines) {
    if (!text.empty()) text += cp932::Literal("。\n");
    // The bracket opened here stays open for the file count and the prefix, and is closed after
    // both.
    text += cp932::Literal("エディタを起動できません: ") + program + " (" +
            StartFailureTextJapanese(line.failure, line.error);
    if (line.files > 1)
      text += cp932::Literal("、ファイル ") + std::to_string(line.files) + cp932::Literal(" 件");
    if (!winePrefix.empty() && StartFailureNamesPrefix(editor, line.failure))
      text += cp932::Literal("、") + PrefixNote(winePrefix);
    text += ")";
  }
  return text;
}

std::string ListErrorText(std::string_view errorText, std::string_view listPath,
                          std::string_view winePrefix) {
  std::string text(errorText);
  if (IsHostPath(listPath) || winePrefix.empty()) return text;
  return text + " (" + PrefixNote(winePrefix) + ")";
}

std::optional<std::string> CallUpBoxText(const CallUpOutcome& outcome, std::string_view editor,
                                         std::string_view winePrefix) {
  // An error comes before failed starts, because a call-up that threw left no report to read them
  // from.
  if (outcome.failed()) return ListErrorText(*outcome.errorText, outcome.listPath, winePrefix);
  return FailedStartsText(editor, outcome.report.failedStarts, winePrefix);
}

bool ClosesAfterCallUp(const CallUpOutcome& outcome, bool autoExit) {
  return !outcome.failed() && outcome.report.failedStarts.empty() && autoExit;
}

std::optional<SettingsWriteFailure> WriteFormSettings(SettingsStore& store, const FormValues& form) {
  try {
    SaveRavelkoSettings(store, SettingsFromForm(form));
  } catch (const ProfileWriteError& error) {
    return SettingsWriteFailure{error.text(), error.reason(), error.refusal() != PlaceRefusal::kNone};
  } catch (const std::exception& error) {
    // Other standard exceptions bring no reason or refusal, so the reason is 0 and the place does
    // not count as refused.
    return SettingsWriteFailure{ErrorText(error), 0, false};
  }
  return std::nullopt;
}

}  // namespace ravelko
