#include "callup/todo_scanner.h"

#include <algorithm>

#include "callup/scan_forms.h"
#include "callup/scan_parts.h"

namespace ravelko {
namespace scan {

std::vector<TodoCandidate> ScanWithMemchr(std::span<const unsigned char> data, bool includeHeld) {
  Candidates candidates(data.size());
  PathStartSearch pathStarts;
  ScanRange(data, 0, data.size(), includeHeld, pathStarts, candidates);
  return candidates.Take();
}

std::span<const ScanForm> RunnableScanForms() {
  static const std::vector<ScanForm> forms = [] {
    std::vector<ScanForm> runnable;
#if defined(RAVELKO_SCAN_X86)
    if (HasAvx2()) runnable.push_back({"avx2", ScanAvx2});
#endif
    runnable.push_back({"memchr", ScanWithMemchr});
    return runnable;
  }();
  return forms;
}

}  // namespace scan

std::vector<TodoCandidate> ScanTodoList(std::span<const unsigned char> data, bool includeHeld) {
  // The processor is asked once per process (by cpuid, no system call); a scan only calls.
  static const auto chosen = scan::RunnableScanForms().front().scan;
  return chosen(data, includeHeld);
}

void ScanTodoListInParts(std::span<const unsigned char> data, bool includeHeld,
                         const std::function<void(std::span<const TodoCandidate>)>& onPart,
                         std::size_t partBytes) {
  // A candidate depends on its dot and the nearest path start below it, however far back: the
  // search for path starts goes on from part to part, so the parts give the whole list's result.
  const std::size_t step = partBytes == 0 ? 1 : partBytes;
  scan::PathStartSearch pathStarts;
  for (std::size_t from = 0; from < data.size(); from += std::min(step, data.size() - from)) {
    const std::size_t to = from + std::min(step, data.size() - from);
    scan::Candidates part(to);
    scan::ScanRange(data, from, to, includeHeld, pathStarts, part);
    const std::vector<TodoCandidate> found = part.Take();
    onPart(found);
  }
}

}  // namespace ravelko
