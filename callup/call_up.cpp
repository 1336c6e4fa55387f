#include "callup/call_up.h"

#include "callup/todo_scanner.h"
#include "platform/short_text.h"

namespace ravelko {

std::string ListPath(std::string_view logDirectory) {
  // The last byte alone decides, so a trail byte 0x5C counts as a backslash here.
  const bool endsWithBackslash = !logDirectory.empty() && logDirectory.back() == '\\';
  return JoinShort(logDirectory, endsWithBackslash ? "todolst2.dat" : "\\todolst2.dat");
}

EditorCommand BuildEditorCommand(std::string_view editor, std::string_view path) {
  // The command line goes to the system zero-terminated, so a zero byte ends the editor there.
  EditorCommand command;
  command.editorPart = std::string(UpToZero(editor));
  command.commandLine = command.editorPart + ' ' + std::string(path);
  return command;
}

CallUpReport CallUp(std::string_view logDirectory, std::string_view editor, bool includeHeld,
                    CallUpServices& services) {
  const std::vector<unsigned char> list = services.ReadList(ListPath(logDirectory));
  const std::string editorText(UpToZero(editor));
  CallUpReport report;
  std::string lastStarted;
  for (const TodoCandidate& candidate : ScanTodoList(list, includeHeld)) {
    // The repeat test compares whole texts; the system sees the path up to a zero byte.
    if (candidate.path == lastStarted) continue;
    const std::string systemPath(UpToZero(candidate.path));
    const std::optional<std::string> hostPath = services.FindFile(systemPath);
    if (!hostPath) continue;
    const StartOutcome outcome = services.StartEditor(editorText, systemPath, *hostPath);
    if (outcome.started) {
      ++report.started;
    } else {
      report.failedStarts.push_back({systemPath, outcome.failure});
    }
    lastStarted = candidate.path;
  }
  return report;
}

}  // namespace ravelko
