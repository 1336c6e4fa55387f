/*
 * Turns stored settings into the controls' values, runs a call-up on them and turns them back into
 * settings for the close. FormValues is what passes between these steps, and the functions keep no
 * state of their own. Standard exceptions from making the services, from the call-up and from the
 * write end here as error texts, so a caller checks a result instead of catching.
 */
#include "window/model/form_model.h"

#include <new>

#include "platform/cp932_convert.h"
#include "platform/platform_error.h"
#include "text/cp932_bytes.h"
#include "text/editor_text.h"
#include "text/short_text.h"
#include "window/rules/normalize_dir.h"
#include "window/rules/window_rules.h"

namespace ravelko {

std::string EditBoxText(std::string_view cp932) {
  // The first cut limits what is converted; the second holds the limit on whatever the conversions
  // return.
  return CutShort(cp932::FromUtf8(cp932::ToUtf8(CutShort(cp932))));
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
  // The stored size is in points and is narrowed before it becomes a height; SettingsFromForm
  // takes the way back through FontPointsFromHeight.
  form.fontHeight = FontHeightFromPoints(NarrowFontSize(stored.fontSize));
  return form;
}

RavelkoSettings SettingsFromForm(const FormValues& form) {
  RavelkoSettings values;
  values.formLeft = form.left;
  values.formTop = form.top;
  values.bolvane = cp932::AnsiLower(form.logDirectory);
  values.editor = EditorTextStored(form.editor);
  values.icedFile = form.includeHeld;
  values.autoExit = form.autoExit;
  values.fontSize = FontPointsFromHeight(form.fontHeight);
  return values;
}

std::string ErrorText(const std::exception& error) {
  // Asked first because a PlatformError carries its own text, which goes out as it is, while
  // what() is converted from UTF-8.
  if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) return platform->text();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return OutOfMemoryError().text();
  return cp932::FromUtf8(error.what());
}

CallUpOutcome RunFormCallUp(const FormValues& form, const CallUpServicesFactory& makeServices) {
  CallUpOutcome outcome;
  try {
    // Made inside the try so that a failure here also ends as errorText; an empty factory throws
    // std::bad_function_call, which is caught as well. The services are destroyed before the
    // outcome is returned.
    const std::unique_ptr<CallUpServices> services = makeServices();
    outcome.report = CallUp(form.logDirectory, form.editor, form.includeHeld, *services);
  } catch (const std::exception& error) {
    outcome.errorText = ErrorText(error);
  }
  return outcome;
}

bool ClosesAfterCallUp(const CallUpOutcome& outcome, bool autoExit) {
  return !outcome.failed() && autoExit;
}

std::optional<std::string> WriteFormSettings(SettingsStore& store, const FormValues& form) {
  try {
    SaveRavelkoSettings(store, SettingsFromForm(form));
  } catch (const std::exception& error) {
    return ErrorText(error);
  }
  return std::nullopt;
}

}  // namespace ravelko
