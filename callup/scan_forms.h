// The forms of the to-do list scan, each giving the same result: the portable one, stepping from
// dot to dot with memchr, and the AVX2 one for the processors that have it. Internal to the
// scanner; tests and benchmarks include it to hold every form to the same results.
#pragma once

#include <span>
#include <vector>

#include "callup/todo_scanner.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RAVELKO_SCAN_X86 1
#endif

namespace ravelko::scan {

struct ScanForm {
  const char* name;
  std::vector<TodoCandidate> (*scan)(std::span<const unsigned char> data, bool includeHeld);
};

std::vector<TodoCandidate> ScanWithMemchr(std::span<const unsigned char> data, bool includeHeld);

#if defined(RAVELKO_SCAN_X86)
std::vector<TodoCandidate> ScanAvx2(std::span<const unsigned char> data, bool includeHeld);
bool HasAvx2();
#endif

// The forms this processor can run, the one ScanTodoList uses first; the memchr form last.
std::span<const ScanForm> RunnableScanForms();

}  // namespace ravelko::scan
