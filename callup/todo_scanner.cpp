#include "callup/todo_scanner.h"

#include <thread>

#include "callup/scan_forms.h"
#include "callup/scan_parts.h"

namespace ravelko {
namespace scan {

std::vector<TodoCandidate> ScanWithMemchr(std::span<const unsigned char> data, bool includeHeld) {
  Candidates candidates(data.size());
  PathStartSearch<FindPathStartByWords> pathStarts;
  ScanRange(data, 0, data.size(), includeHeld, pathStarts, candidates);
  return candidates.Take();
}

}  // namespace scan

std::vector<TodoCandidate> ScanTodoList(std::span<const unsigned char> data, bool includeHeld) {
  const detail::ScanForm& form = detail::AvailableScanForms().front();
  const std::vector<std::size_t> cuts = detail::ScanCuts(data.size(), std::thread::hardware_concurrency());
  if (cuts.empty()) return form.scan(data, includeHeld);
  return detail::ScanTodoListInParts(data, includeHeld, form, cuts);
}

namespace detail {
std::vector<TodoCandidate> ScanTodoListWithMemchr(std::span<const unsigned char> data, bool includeHeld) {
  return scan::ScanWithMemchr(data, includeHeld);
}

const std::vector<ScanForm>& AvailableScanForms() {
  static const std::vector<ScanForm> forms = [] {
    std::vector<ScanForm> available;
#if defined(RAVELKO_SCAN_X86)
    if (scan::HasAvx512()) available.push_back({"avx512", scan::ScanAvx512, scan::LastPathStartAvx512});
    if (scan::HasAvx2()) available.push_back({"avx2", scan::ScanAvx2, scan::FindPathStartByWords});
#endif
    available.push_back({"memchr", scan::ScanWithMemchr, scan::FindPathStartByWords});
    return available;
  }();
  return forms;
}
}  // namespace detail

}  // namespace ravelko
