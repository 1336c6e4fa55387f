/*
 * Pins the text form of stored integers in both directions: a table of texts goes through
 * ParseStoredInteger, and a second test checks FormatStoredInteger and reads its output back. The
 * parser reports a text it rejects as nullopt instead of choosing a value, which leaves the
 * default to its caller.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "settings/settings_store.h"

namespace ravelko {
namespace {

struct IntegerCase {
  std::string text;
  std::optional<std::int32_t> expected;  // nullopt: the default applies
};

class StoredInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(StoredInteger, ReadsAsTheRunTimeConvertedIt) {
  // The quotes in the failure message make leading and trailing blanks visible.
  EXPECT_EQ(ParseStoredInteger(GetParam().text), GetParam().expected) << "'" << GetParam().text << "'";
}

// The lowest value has no positive counterpart in 32 bits, so a parser that built the magnitude as
// a signed number and then negated it would overflow on "-2147483648".
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Decimal input must fit the signed range, but hex may use all 32 bits: $FFFFFFFF is -1, and a
// minus sign then negates that, so -$FFFFFFFF is 1. Leading zeros do not count towards the width,
// so $000000010 is 16 while $100000000 is too large. Leading spaces are skipped, but a tab or a
// trailing space rejects the text. The explicit length 2 keeps the zero byte after "1", which must
// be rejected too.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredInteger,
    ::testing::Values(
        IntegerCase{"0", 0}, IntegerCase{"640", 640}, IntegerCase{"-12", -12}, IntegerCase{"+5", 5},
        IntegerCase{"007", 7}, IntegerCase{"  42", 42}, IntegerCase{"2147483647", kMax},
        IntegerCase{"-2147483648", kMin}, IntegerCase{"00000000000000000001", 1},
        IntegerCase{"2147483648", std::nullopt}, IntegerCase{"-2147483649", std::nullopt},
        IntegerCase{"99999999999999999999", std::nullopt},
        // "0x" in either case as the first two characters stands for '$'.
        IntegerCase{"0x20", 32}, IntegerCase{"0X20", 32}, IntegerCase{"$20", 32}, IntegerCase{"$ff", 255},
        IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"0x80000000", kMin}, IntegerCase{"-$10", -16},
        IntegerCase{"+$10", 16}, IntegerCase{"  $10", 16}, IntegerCase{"$000000010", 16},
        IntegerCase{"$100000000", std::nullopt}, IntegerCase{"-$FFFFFFFF", 1},
        IntegerCase{" 0x10", std::nullopt}, IntegerCase{"-0x10", std::nullopt},
        IntegerCase{"0x", std::nullopt}, IntegerCase{"0x-5", std::nullopt}, IntegerCase{"$$1", std::nullopt},
        IntegerCase{"$g", std::nullopt}, IntegerCase{"0", 0}, IntegerCase{"0y1", std::nullopt},
        // No number, or anything after it.
        IntegerCase{"", std::nullopt}, IntegerCase{"-", std::nullopt}, IntegerCase{"+", std::nullopt},
        IntegerCase{"$", std::nullopt}, IntegerCase{"+$", std::nullopt}, IntegerCase{"-$", std::nullopt},
        IntegerCase{"   ", std::nullopt}, IntegerCase{"abc", std::nullopt}, IntegerCase{"12px", std::nullopt},
        IntegerCase{"12 ", std::nullopt}, IntegerCase{"\t12", std::nullopt}, IntegerCase{"- 5", std::nullopt},
        IntegerCase{"+-5", std::nullopt}, IntegerCase{"1e3", std::nullopt}, IntegerCase{"1.0", std::nullopt},
        IntegerCase{std::string("1\0", 2), std::nullopt}, IntegerCase{"\xef\xbc\x91", std::nullopt}));

TEST(StoredInteger, WrittenAsPlainSignedDecimal) {
  EXPECT_EQ(FormatStoredInteger(0), "0");
  EXPECT_EQ(FormatStoredInteger(640), "640");
  EXPECT_EQ(FormatStoredInteger(-5), "-5");
  EXPECT_EQ(FormatStoredInteger(kMin), "-2147483648");
  // Whatever is written must read back the same, including both ends of the range.
  for (std::int32_t v : {0, 1, -1, 65535, -10, kMin, kMax})
    EXPECT_EQ(ParseStoredInteger(FormatStoredInteger(v)), v);
}

}  // namespace
}  // namespace ravelko
