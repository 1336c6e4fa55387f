#include "platform/programs/program_start.h"

#include <cerrno>

#include "platform/common/cp932_convert.h"
#include "platform/programs/display_answer.h"
#include "platform/programs/japanese_locale.h"
#include "text/editor_text.h"
#include "text/host_path.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

StartFailure StartFailureOfSearch(SearchFailure failure) {
  switch (failure) {
    case SearchFailure::kNotAProgram:
      return StartFailure::kNotAProgram;
    case SearchFailure::kRefusedPrefix:
      return StartFailure::kRefusedPrefix;
    case SearchFailure::kNone:
    case SearchFailure::kNotFound:
      break;
  }
  return StartFailure::kNotFound;
}

}  // namespace

StartCommand NativeStartCommand(const std::string& programHostPath, const std::vector<std::string>& arguments,
                                const std::string& fileHostPath) {
  StartCommand command;
  command.argv.push_back(programHostPath);
  const std::vector<std::string> placed = PlaceFiles(arguments, {fileHostPath});
  command.argv.insert(command.argv.end(), placed.begin(), placed.end());
  return command;
}

StartCommand WineStartCommand(const std::string& loader, const std::string& prefixDir,
                              const std::string& programDosUtf8,
                              const std::vector<std::string>& argumentsUtf8, const std::string& fileDosUtf8,
                              const std::vector<std::pair<std::string, std::string>>& locale) {
  StartCommand command;
  command.argv = {loader, programDosUtf8};
  const std::vector<std::string> placed = PlaceFiles(argumentsUtf8, {fileDosUtf8});
  command.argv.insert(command.argv.end(), placed.begin(), placed.end());
  command.environment.emplace_back("WINEPREFIX", prefixDir);
  command.environment.insert(command.environment.end(), locale.begin(), locale.end());
  return command;
}

EditorStarter::EditorStarter(DosNameResolver& resolver, std::string_view editorText)
    : words_(SplitEditorText(editorText)), search_(FindProgram(resolver, words_.program)) {
  for (const std::string& word : words_.arguments) argumentsUtf8_.push_back(cp932::ToUtf8(word));
  if (search_.program && search_.program->kind == ProgramKind::kNative) {
    // A Linux editor reads UTF-8 unless told otherwise; the send-texts are code page 932.
    std::vector<std::string> encoding =
        EncodingArguments(HostBaseName(search_.program->hostPath), argumentsUtf8_);
    argumentsUtf8_.insert(argumentsUtf8_.begin(), encoding.begin(), encoding.end());
    takesAllFiles_ = FilePlacingOf(argumentsUtf8_) == FilePlacing::kAll;
  }
  if (!search_.program || search_.program->kind != ProgramKind::kWindows) return;
  wineLoader_ = FindWineLoader();
  prefixDir_ = resolver.driveMap().prefixDir();
  prefixRefused_ = resolver.driveMap().prefixRefused();
  // Wine takes the program by its DOS name; one with none (an unconvertible host name) by its host path.
  const std::optional<std::string> dos = resolver.driveMap().HostToDos(search_.program->hostPath);
  programDosUtf8_ = dos ? cp932::ToUtf8(*dos) : search_.program->hostPath;
  if (!wineLoader_) return;
  locale_ = PlanWineLocale();  // Japanese, whatever the desktop's language
  if (prefixRefused_) return;
  // Without a display Wine fails at once ("no driver could be loaded"), and on one that never
  // answers it would wait for ever: either way the start is a failed one, and Wine is not started.
  windowsDisplay_ = WindowsProgramsHaveDisplay();
}

StartResult EditorStarter::Plan(std::string_view fileDos, const std::string& fileHostPath) const {
  StartResult result;
  if (!search_.program) {
    result.failure = StartFailureOfSearch(search_.failure);
    return result;
  }
  if (search_.program->kind == ProgramKind::kNative) {
    result.command = NativeStartCommand(search_.program->hostPath, argumentsUtf8_, fileHostPath);
    if (takesAllFiles_) {
      result.takesAllFiles = true;
      result.fileIndex = 1 + AllFilesPlace(argumentsUtf8_);
    }
    return result;
  }
  if (!wineLoader_) {
    result.failure = StartFailure::kNoWine;
    return result;
  }
  if (prefixRefused_) {
    result.failure = StartFailure::kRefusedPrefix;
    return result;
  }
  if (!windowsDisplay_) {
    result.failure = StartFailure::kNoDisplay;
    return result;
  }
  // Wine refuses a relative prefix; one is left only when there was no working folder to take it from.
  if (!IsHostPath(prefixDir_)) {
    result.failure = StartFailure::kSystem;
    result.error = ENOENT;
    return result;
  }
  result.command = WineStartCommand(*wineLoader_, prefixDir_, programDosUtf8_, argumentsUtf8_,
                                    cp932::ToUtf8(UpToZero(fileDos)), locale_.variables);
  result.buildLocaleIn = locale_.buildIn;
  return result;
}

}  // namespace ravelko
