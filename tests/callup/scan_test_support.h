// What the scanner's tests share: a candidate shown readably when a test fails, and list bytes
// written as text.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string_view>

#include "callup/todo_scanner.h"

namespace ravelko {

inline void PrintTo(const TodoCandidate& c, std::ostream* os) {
  *os << "{" << ::testing::PrintToString(c.path) << " @" << c.dotPosition << "}";
}

namespace testing {
inline std::span<const unsigned char> AsBytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}
}  // namespace testing

}  // namespace ravelko
