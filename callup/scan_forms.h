// The forms of the to-do list scan: the plain one, stepping from dot to dot with memchr, and the
// vector forms for the processors that have them. Internal to the scanner.
#pragma once

#include <span>
#include <vector>

#include "callup/todo_scanner.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RAVELKO_SCAN_X86 1
#endif

namespace ravelko::scan {

std::vector<TodoCandidate> ScanWithMemchr(std::span<const unsigned char> data, bool includeHeld);

#if defined(RAVELKO_SCAN_X86)
// 64 bytes at a time with AVX2, carrying the nearest path start from block to block.
std::vector<TodoCandidate> ScanAvx2(std::span<const unsigned char> data, bool includeHeld);
bool HasAvx2();

// The likely dots first, 64 bytes at a time with AVX-512, path starts only around them.
std::vector<TodoCandidate> ScanAvx512(std::span<const unsigned char> data, bool includeHeld);
std::size_t LastPathStartAvx512(const unsigned char* data, std::size_t from, std::size_t to);
bool HasAvx512();
#endif

}  // namespace ravelko::scan
