// Fuzzes the stored-integer conversion against a plain reference of the same rules, and checks
// that every written integer reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz/fuzz_require.h"
#include "settings/settings_store.h"

namespace {

bool IsDecimal(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<std::int32_t> Reference(std::string s) {
  // Runs before spaces and sign are skipped, so "0x1F" becomes "$1F", while " 0x1F" and "-0x1F"
  // keep their x and fail the digit check.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  std::size_t start = s.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  std::string body = s.substr(start);
  bool negative = false;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.erase(0, 1);
  }
  bool hex = !body.empty() && body[0] == '$';
  if (hex) body.erase(0, 1);
  if (body.empty()) return std::nullopt;
  for (char c : body)
    if (!(hex ? IsHex(c) : IsDecimal(c))) return std::nullopt;
  // Leading zeros must not count towards the length limit below; a body of zeros alone becomes
  // "0".
  std::size_t first = body.find_first_not_of('0');
  std::string digits = first == std::string::npos ? "0" : body.substr(first);
  // Bounds the length first, so std::stoull cannot throw out_of_range: ten decimal digits fit
  // easily in 64 bits.
  if (digits.size() > (hex ? 8u : 10u)) return std::nullopt;
  std::uint64_t magnitude = std::stoull(digits, nullptr, hex ? 16 : 10);
  if (!hex && magnitude > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
  // Hex may use all 32 bits and wraps: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1. Decimal
  // -2147483648 becomes 0x80000000, the smallest int32.
  std::uint32_t bits = static_cast<std::uint32_t>(negative ? (0 - magnitude) : magnitude);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  FUZZ_REQUIRE(ravelko::ParseStoredInteger(text) == Reference(text));
  if (size >= 4) {
    std::int32_t value;
    // Copied bytewise because the input need not be aligned for an int32.
    std::memcpy(&value, data, sizeof value);
    FUZZ_REQUIRE(ravelko::ParseStoredInteger(ravelko::FormatStoredInteger(value)) == value);
  }
  return 0;
}
