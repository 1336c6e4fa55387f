#include "callup/todo_scanner.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp932.h"
#include "platform/short_text.h"

namespace ravelko {
namespace {

constexpr unsigned char kDot = 0x2E;
constexpr unsigned char kColon = 0x3A;
constexpr unsigned char kBackslash = 0x5C;
constexpr unsigned char kFirstBadTerminator = 10;
constexpr std::size_t kNoStart = std::string_view::npos;

// The extension test on the four bytes after a dot: "STX" or "TXT" by the letter test (only a..z
// are upper-cased, so a byte passes for 'S' exactly when it is 'S' or 's', that is when it equals
// 's' with bit 5 set), then a terminator below 10. Which of the two names matched does not matter.
bool IsSendTextExtension(const unsigned char* afterDot) {
  const unsigned first = afterDot[0] | 0x20u;
  const unsigned second = afterDot[1] | 0x20u;
  const unsigned third = afterDot[2] | 0x20u;
  const bool stx = first == 's' && second == 't' && third == 'x';
  const bool txt = first == 't' && second == 'x' && third == 't';
  return (stx || txt) && afterDot[3] < kFirstBadTerminator;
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

// The nearest j in [floor, dot) with a path start, or kNoStart. Eight bytes at a time: most of a
// path's bytes are neither colon nor backslash, and a word without either is passed at once.
// Lane L of a word loaded at `base` stands for j = base + L, its mark byte being lane L + 1, so a
// word covers seven values of j and the next word is loaded seven bytes lower.
std::size_t FindPathStartFrom(const unsigned char* data, std::size_t floor, std::size_t dot) {
  constexpr std::size_t kStep = 7;
  std::size_t top = dot;  // values of j still to test are in [floor, top)
  while (top - floor >= kStep) {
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
  while (top > floor) {
    --top;
    if (IsPathStart(data, top)) return top;
  }
  return kNoStart;
}

// Whether j is a path start depends on the bytes at j and j + 1 alone, never on the dot, so the
// nearest start below a dot is the nearest one found between the previous search and this dot,
// or else the previous search's answer. Remembering that answer makes each byte searched once
// over the whole scan: a list without any mark costs no more than one with a mark in every entry.
class PathStartSearch {
 public:
  // The nearest j < dot with a path start, or kNoStart. Dots must come in increasing order.
  std::size_t Before(const unsigned char* data, std::size_t dot) {
    const std::size_t found = FindPathStartFrom(data, searchedTo_, dot);
    if (found != kNoStart) nearest_ = found;
    searchedTo_ = dot;
    return nearest_;
  }

 private:
  std::size_t searchedTo_ = 0;      // every j below it has been tested
  std::size_t nearest_ = kNoStart;  // the largest path start below searchedTo_
};

// Handles the dot at i: a candidate for a taken entry goes to `out`. Returns where the scan goes
// on: after the terminator when the extension matched, at the next byte otherwise.
std::size_t TakeDot(const unsigned char* bytes, std::size_t size, std::size_t i, bool includeHeld,
                    PathStartSearch& pathStarts, std::vector<TodoCandidate>& out) {
  if (size - i < 5) return size;  // no room for the letters and the terminator, nor for any later dot
  const unsigned char* afterDot = bytes + i + 1;
  if (!IsSendTextExtension(afterDot)) return i + 1;
  const bool active = afterDot[3] == 0;
  if (active || includeHeld) {
    const std::size_t start = pathStarts.Before(bytes, i);
    if (start != kNoStart) {
      const std::size_t length = i + 4 - start;
      out.push_back(TodoCandidate{std::string_view(reinterpret_cast<const char*>(bytes + start),
                                                   length < kShortTextMax ? length : kShortTextMax),
                                  i});
    }
  }
  return i + 5;
}

// The next dot at or after i; size when there is none.
std::size_t NextDot(const unsigned char* bytes, std::size_t size, std::size_t i) {
  const void* found = std::memchr(bytes + i, kDot, size - i);
  return found == nullptr ? size : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
}

#if defined(__SSE2__)
// The next dot at or after i that is followed by 'S', 's', 'T' or 't', sixteen bytes at a time. A
// dot followed by anything else never matches and would only be stepped over, so passing it by
// changes nothing. Near the end of the data any dot is returned.
std::size_t NextLikelyDot(const unsigned char* bytes, std::size_t size, std::size_t i) {
  const __m128i dot = _mm_set1_epi8('.');
  const __m128i lowerS = _mm_set1_epi8('s');
  const __m128i lowerT = _mm_set1_epi8('t');
  const __m128i caseBit = _mm_set1_epi8(0x20);
  while (size - i > 16) {  // the sixteen bytes from i and the one after them
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i next =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1)), caseBit);
    const __m128i letter = _mm_or_si128(_mm_cmpeq_epi8(next, lowerS), _mm_cmpeq_epi8(next, lowerT));
    const int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, dot), letter));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    i += 16;
  }
  return NextDot(bytes, size, i);
}
#endif

template <std::size_t (*FindDot)(const unsigned char*, std::size_t, std::size_t)>
std::vector<TodoCandidate> Scan(std::span<const unsigned char> data, bool includeHeld) {
  std::vector<TodoCandidate> candidates;
  PathStartSearch pathStarts;
  const unsigned char* const bytes = data.data();
  const std::size_t size = data.size();
  std::size_t i = 0;
  while (i < size) {
    i = FindDot(bytes, size, i);
    if (i >= size) break;
    i = TakeDot(bytes, size, i, includeHeld, pathStarts, candidates);
  }
  return candidates;
}

}  // namespace

std::vector<TodoCandidate> ScanTodoList(std::span<const unsigned char> data, bool includeHeld) {
#if defined(__SSE2__)
  return Scan<NextLikelyDot>(data, includeHeld);
#else
  return Scan<NextDot>(data, includeHeld);
#endif
}

namespace detail {
std::vector<TodoCandidate> ScanTodoListWithMemchr(std::span<const unsigned char> data, bool includeHeld) {
  return Scan<NextDot>(data, includeHeld);
}
}  // namespace detail

}  // namespace ravelko
