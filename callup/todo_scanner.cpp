#include "callup/todo_scanner.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/cp932.h"
#include "platform/short_text.h"

namespace ravelko {
namespace {

constexpr unsigned char kDot = 0x2E;
constexpr unsigned char kColon = 0x3A;
constexpr unsigned char kBackslash = 0x5C;
constexpr unsigned char kFirstBadTerminator = 10;

// The letter test: only a..z are upper-cased before the comparison.
constexpr bool IsLetter(unsigned char byte, char capital) {
  const unsigned char upper = (byte >= 0x61 && byte <= 0x7A) ? static_cast<unsigned char>(byte - 0x20) : byte;
  return upper == static_cast<unsigned char>(capital);
}

bool IsExtension(const unsigned char* afterDot, const char* letters) {
  return IsLetter(afterDot[0], letters[0]) && IsLetter(afterDot[1], letters[1]) &&
         IsLetter(afterDot[2], letters[2]) && afterDot[3] < kFirstBadTerminator;
}

// A stop at j: a drive colon at j + 1 (the byte at j not a lead byte) or a doubled backslash at
// j, j + 1 (lead bytes not looked at).
bool IsPathStart(const unsigned char* data, std::size_t j) {
  const unsigned char next = data[j + 1];
  if (next == kBackslash) return data[j] == kBackslash;
  return next == kColon && !cp932::IsLeadByte(data[j]);
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// 0x80 in every lane of `word` that equals `byte`, 0 elsewhere (exact: no carry between lanes).
constexpr std::uint64_t LanesEqual(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Eight bytes with data[at] in the lowest lane, whatever the machine's byte order.
std::uint64_t LoadLanes(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The nearest j < dot (j >= 0) with a path start, or npos. Eight bytes at a time: most of a
// path's bytes are neither colon nor backslash, and a word without either is passed at once.
// Lane L of a word loaded at `base` stands for j = base + L, its mark byte being lane L + 1, so a
// word covers seven values of j and the next word is loaded seven bytes lower.
std::size_t FindPathStart(const unsigned char* data, std::size_t dot) {
  constexpr std::size_t kStep = 7;
  std::size_t top = dot;  // values of j still to test are below `top`
  while (top >= kStep) {
    const std::size_t base = top - kStep;
    const std::uint64_t word = LoadLanes(data + base);
    const std::uint64_t backslashes = LanesEqual(word, kBackslash);
    const std::uint64_t colons = LanesEqual(word, kColon);
    // Lane L set when the mark byte (lane L + 1) qualifies; lane 7 has no mark in this word.
    const std::uint64_t doubled = backslashes & (backslashes >> 8);
    std::uint64_t hits = (doubled | (colons >> 8)) & 0x0080808080808080ULL;
    while (hits != 0) {
      const int highest = 63 - std::countl_zero(hits);
      const std::size_t j = base + static_cast<std::size_t>(highest / 8);
      if (IsPathStart(data, j)) return j;
      hits &= ~(std::uint64_t{1} << highest);
    }
    top = base;
  }
  while (top > 0) {
    --top;
    if (IsPathStart(data, top)) return top;
  }
  return std::string::npos;
}

}  // namespace

std::vector<TodoCandidate> ScanTodoList(std::span<const unsigned char> data, bool includeHeld) {
  std::vector<TodoCandidate> candidates;
  const unsigned char* const bytes = data.data();
  const std::size_t size = data.size();
  std::size_t i = 0;
  while (i < size) {
    const void* found = std::memchr(bytes + i, kDot, size - i);
    if (found == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
    if (size - i < 5) break;  // a match needs the three letters and the terminator after the dot
    const unsigned char* afterDot = bytes + i + 1;
    if (!IsExtension(afterDot, "STX") && !IsExtension(afterDot, "TXT")) {
      ++i;
      continue;
    }
    const bool active = afterDot[3] == 0;
    if (active || includeHeld) {
      const std::size_t start = FindPathStart(bytes, i);
      if (start != std::string::npos) {
        const std::size_t length = i + 4 - start;
        candidates.push_back(TodoCandidate{
            std::string(reinterpret_cast<const char*>(bytes + start),
                        length < kShortTextMax ? length : kShortTextMax),
            i});
      }
    }
    i += 5;
  }
  return candidates;
}

}  // namespace ravelko
