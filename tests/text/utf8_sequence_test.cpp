#include "text/utf8_sequence.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ravelko {
namespace {

using namespace std::string_view_literals;

TEST(Utf8SequenceLength, Table) {
  struct Case {
    std::string_view text;
    std::size_t length;
  };
  const Case cases[] = {
      {""sv, 0},
      {"A"sv, 1},
      {"\0x"sv, 1},
      {"\x7F"sv, 1},
      {"\xC2\x85"sv, 2},          // U+0085, a C1 control: still one character
      {"\xC3\xA9x"sv, 2},         // é, and what follows is not looked at
      {"\xE8\xA1\xA8"sv, 3},      // 表
      {"\xF0\x9F\x98\x80"sv, 4},  // U+1F600
      {"\xF4\x8F\xBF\xBF"sv, 4},  // the highest lead byte
      {"\x80"sv, 0},              // a continuation byte alone
      {"\xBF\x80"sv, 0},
      {"\xC0\x80"sv, 0},  // lead bytes that never start a character
      {"\xC1\xBF"sv, 0},
      {"\xF5\x80\x80\x80"sv, 0},
      {"\xFF"sv, 0},
      {"\xE8\xA1"sv, 0},   // cut short by the end of the text
      {"\xE8\xA1x"sv, 0},  // cut short by a byte that continues nothing
      {"\xF0\x9F\x98"sv, 0},
      {"\xC3"sv, 0},
      {"\x95\x5C"sv, 0},  // code page 932 bytes are no UTF-8
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8SequenceLength(c.text), c.length) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace ravelko
