// What the scanner's tests share: a candidate shown readably when a test fails, list bytes written
// as text, and a list placed in memory so that a 64-byte boundary falls where a test wants it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "callup/todo_scanner.h"

namespace ravelko {

inline void PrintTo(const TodoCandidate& c, std::ostream* os) {
  *os << "{" << ::testing::PrintToString(c.path) << " @" << c.dotPosition << "}";
}

namespace testing {
inline std::span<const unsigned char> AsBytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// A copy of a list whose byte `at` lies on a 64-byte boundary: memchr reads aligned blocks, so the
// byte where one begins is a seam of its reading.
class PlacedList {
 public:
  PlacedList(std::span<const unsigned char> data, std::size_t at) : memory_(data.size() + 64) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory_.data()) + at;
    const auto offset = static_cast<std::ptrdiff_t>((64 - address % 64) % 64);
    std::copy(data.begin(), data.end(), memory_.begin() + offset);
    bytes_ = {memory_.data() + offset, data.size()};
  }
  PlacedList(const PlacedList&) = delete;
  PlacedList& operator=(const PlacedList&) = delete;

  std::span<const unsigned char> bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> memory_;
  std::span<const unsigned char> bytes_;
};
}  // namespace testing

}  // namespace ravelko
