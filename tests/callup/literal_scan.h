// The to-do list scan written out literally, one byte and one step at a time, as the reference that
// the fast scanner is compared with.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "callup/todo_scanner.h"

namespace ravelko::testing {

inline unsigned char LiteralAsciiUpper(unsigned char b) {
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 0x20) : b;
}

inline bool LiteralIsLead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

inline std::vector<TodoCandidate> LiteralScan(std::span<const unsigned char> d, bool includeHeld) {
  std::vector<TodoCandidate> out;
  const long n = static_cast<long>(d.size());
  auto at = [&](long k) { return d[static_cast<std::size_t>(k)]; };
  long i = 0;
  while (i <= n - 1) {
    if (at(i) != '.') {
      i = i + 1;
      continue;
    }
    bool matched = false;
    if (i + 4 <= n - 1) {
      if (LiteralAsciiUpper(at(i + 1)) == 'S' && LiteralAsciiUpper(at(i + 2)) == 'T' &&
          LiteralAsciiUpper(at(i + 3)) == 'X' && at(i + 4) < 10) {
        matched = true;
      } else if (LiteralAsciiUpper(at(i + 1)) == 'T' && LiteralAsciiUpper(at(i + 2)) == 'X' &&
                 LiteralAsciiUpper(at(i + 3)) == 'T' && at(i + 4) < 10) {
        matched = true;
      }
    }
    if (!matched) {
      i = i + 1;
      continue;
    }
    const bool taken = at(i + 4) == 0 || includeHeld;
    if (taken) {
      long j = i - 1;
      bool stopped = false;
      while (j >= 0) {
        if (at(j + 1) == ':' && !LiteralIsLead(at(j))) {
          stopped = true;
          break;
        }
        if (at(j) == '\\' && at(j + 1) == '\\') {
          stopped = true;
          break;
        }
        j = j - 1;
      }
      if (stopped) {
        // The bytes from j to i + 3, at most 255 of them, as they stand in the data.
        long length = i + 3 - j + 1;
        if (length > 255) length = 255;
        const std::string_view path(reinterpret_cast<const char*>(d.data()) + j,
                                    static_cast<std::size_t>(length));
        out.push_back(TodoCandidate{path, static_cast<std::size_t>(i)});
      }
    }
    i = i + 5;
  }
  return out;
}

}  // namespace ravelko::testing
