#include "callup/todo_scanner.h"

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

}  // namespace ravelko
