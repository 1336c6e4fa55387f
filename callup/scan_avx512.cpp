// The AVX-512 form of the to-do list scan.
#include "callup/scan_forms.h"

#if defined(RAVELKO_SCAN_X86)
#include <immintrin.h>

#include "callup/scan_parts.h"
#include "text/cp932_bytes.h"

// The instruction sets of this form (chosen only where the processor has all of them).
#define RAVELKO_TARGET_AVX512 "avx512f,avx512bw,bmi,bmi2,lzcnt,popcnt"

namespace ravelko::scan {
namespace {

#define RAVELKO_AVX512 __attribute__((target(RAVELKO_TARGET_AVX512)))

// The lead bytes as one range: flipping bit 5 and adding 0x5F takes 0x81..0x9F to 0x00..0x1E and
// 0xE0..0xFC to 0x1F..0x3B, and every other byte above 0x3B.
constexpr unsigned char kLeadFlip = 0x20;
constexpr unsigned char kLeadShift = 0x5F;
constexpr unsigned char kLeadLast = 0x3B;
constexpr bool IsLeadByFold(unsigned byte) {
  return static_cast<unsigned char>((byte ^ kLeadFlip) + kLeadShift) <= kLeadLast;
}
constexpr bool FoldMatchesLeadBytes() {
  for (unsigned byte = 0; byte < 256; ++byte)
    if (IsLeadByFold(byte) != cp932::IsLeadByte(static_cast<unsigned char>(byte))) return false;
  return true;
}
static_assert(FoldMatchesLeadBytes());

// The path starts among j in [at, at + 64), bit k standing for j = at + k: reads the bytes at
// at .. at + 64.
RAVELKO_AVX512 inline std::uint64_t PathStartsAvx512(const unsigned char* at) {
  const __m512i here = _mm512_loadu_si512(at);
  const __m512i next = _mm512_loadu_si512(at + 1);
  const __mmask64 lead = _mm512_cmple_epu8_mask(
      _mm512_add_epi8(_mm512_xor_si512(here, _mm512_set1_epi8(kLeadFlip)), _mm512_set1_epi8(kLeadShift)),
      _mm512_set1_epi8(kLeadLast));
  const __m512i backslash = _mm512_set1_epi8(static_cast<char>(kBackslash));
  const __mmask64 driveColons =
      _mm512_mask_cmpeq_epi8_mask(static_cast<__mmask64>(~lead), next, _mm512_set1_epi8(kColon));
  const __mmask64 doubled =
      _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(here, backslash), next, backslash);
  return _cvtmask64_u64(driveColons | doubled);
}

// The nearest path start in [from, to), or `otherwise` when there is none there; 64 values of j at
// a time from the top down, stopping at the first that holds one.
RAVELKO_AVX512 std::size_t SearchBackAvx512(const unsigned char* bytes, std::size_t from, std::size_t to,
                                            std::size_t otherwise) {
  std::size_t top = to;
  while (top - from >= 64) {
    const std::size_t base = top - 64;
    const std::uint64_t starts = PathStartsAvx512(bytes + base);
    if (starts != 0) return base + 63 - static_cast<std::size_t>(std::countl_zero(starts));
    top = base;
  }
  const std::size_t found = FindPathStartByWords(bytes, from, top);
  return found != kNoStart ? found : otherwise;
}

// The blocks of one stretch of the list are looked at for dots first and taken afterwards: the loop
// over the blocks then has no branch on what a block holds, which no processor can foresee.
constexpr std::size_t kBlocksAtOnce = 64;

// The likely dots of the block at `at` (64-byte aligned): the dots that an 'S', 's', 'T' or 't'
// follows, bit k for the byte at + k. Reads at .. at + 64.
RAVELKO_AVX512 inline std::uint64_t LikelyDotsOf(const unsigned char* at) {
  const __mmask64 dots =
      _mm512_cmpeq_epi8_mask(_mm512_load_si512(at), _mm512_set1_epi8(static_cast<char>(kDot)));
  const __m512i after = _mm512_or_si512(_mm512_loadu_si512(at + 1), _mm512_set1_epi8(0x20));
  return _cvtmask64_u64(_kor_mask64(_mm512_mask_cmpeq_epi8_mask(dots, after, _mm512_set1_epi8('s')),
                                    _mm512_mask_cmpeq_epi8_mask(dots, after, _mm512_set1_epi8('t'))));
}

// The blocks of one stretch with likely dots (dots that an 'S', 's', 'T' or 't' follows), as the
// first pass writes them down: where each starts and its likely dots, bit k standing for the byte
// at the block's start + k. The second pass adds the path starts around them: for a block with
// one dot, those among the 64 values of j right below the dot; with more, those among the 64 below
// the block, and those of the block itself.
struct Stretch {
  std::size_t block[kBlocksAtOnce];
  std::uint64_t dots[kBlocksAtOnce];
  std::uint64_t below[kBlocksAtOnce];
  std::uint64_t own[kBlocksAtOnce];
  std::size_t count = 0;
};

inline bool HasOneDot(std::uint64_t dots) {
  return (dots & (dots - 1)) == 0;
}

// The 64 values of j from `low` on that lie at or above `searchedTo`.
inline std::uint64_t Untested(std::size_t low, std::size_t searchedTo) {
  const std::size_t tested = searchedTo > low ? searchedTo - low : 0;
  return tested >= 64 ? 0 : ~std::uint64_t{0} << tested;
}

// The nearest path start below `to`, given the path starts among the 64 values of j below it
// (`window`, bit k for to - 64 + k), every j below `searchedTo` tested and `nearest` the largest
// start among them: from the window where it holds one not tested yet, else from further down.
RAVELKO_AVX512 inline std::size_t NearestBelow(const unsigned char* bytes, std::size_t to,
                                               std::uint64_t window, std::size_t searchedTo,
                                               std::size_t nearest) {
  if (to < 64) [[unlikely]]
    return searchedTo < to ? SearchBackAvx512(bytes, searchedTo, to, nearest) : nearest;
  const std::size_t low = to - 64;
  const std::uint64_t untested = window & Untested(low, searchedTo);
  if (untested == 0 && searchedTo < low) [[unlikely]]
    return SearchBackAvx512(bytes, searchedTo, low, nearest);
  return HighestStart(untested, low, nearest);
}

// The second pass: takes the likely dots, with path starts found only around them. Each j is still
// tested at most once over the whole scan: a search further down than the 64 values below a dot
// or a block goes only to where the search before it ended, and in a list like Bolvane's it is rare.
class LazyPathStarts {
 public:
  LazyPathStarts(std::size_t searchedTo, std::size_t nearest) : searchedTo_(searchedTo), nearest_(nearest) {}

  RAVELKO_AVX512 void TakeBlocks(Stretch& stretch, const unsigned char* bytes, bool includeHeld,
                                 Candidates& out) {
    if (stretch.count == 0) return;
    out.ReserveFor(FindStarts(stretch, bytes), stretch.block[0]);
    std::size_t searchedTo = searchedTo_;  // every j below it has been tested
    std::size_t nearest = nearest_;        // the largest path start below searchedTo
    for (std::size_t k = 0; k < stretch.count; ++k) {
      const std::size_t block = stretch.block[k];
      const std::uint64_t dots = stretch.dots[k];
      const std::uint64_t below = stretch.below[k];
      if (HasOneDot(dots)) {
        const std::size_t dot = block + static_cast<std::size_t>(std::countr_zero(dots));
        // A dot that is no taken entry needs no path start, and the search is left where it was.
        if (!IsTakenEntry(bytes, dot, includeHeld)) continue;
        const std::size_t highest = dot - 1 - static_cast<std::size_t>(std::countl_zero(below));
        // The usual case, which does not wait for the search before it: a start close below.
        const std::size_t start = dot >= 64 && below != 0 && highest >= searchedTo
                                      ? highest
                                      : NearestBelow(bytes, dot, below, searchedTo, nearest);
        if (start != kNoStart) out.Push(bytes, start, dot);
        nearest = start;
        searchedTo = dot;
        continue;
      }
      const std::uint64_t own = stretch.own[k];
      const std::size_t nearestBelow = NearestBelow(bytes, block, below, searchedTo, nearest);
      nearest = HighestStart(own, block, nearestBelow);
      searchedTo = block + 64;
      if (nearest == kNoStart) continue;  // no dot of the block has a path
      std::uint64_t rest = dots;
      do {
        const auto bit = static_cast<unsigned>(std::countr_zero(rest));
        const std::size_t dot = block + bit;
        const std::size_t start = NearestStart(own, bit, block, nearestBelow);
        if (IsTaken(bytes, dot, start, includeHeld)) out.Push(bytes, start, dot);
        rest &= rest - 1;
      } while (rest != 0);
    }
    out.EndPushes();
    searchedTo_ = searchedTo;
    nearest_ = nearest;
  }

  // The nearest path start below `to`, testing what is left of [searchedTo, to).
  RAVELKO_AVX512 std::size_t Below(const unsigned char* bytes, std::size_t to) {
    if (searchedTo_ < to) nearest_ = SearchBackAvx512(bytes, searchedTo_, to, nearest_);
    searchedTo_ = std::max(searchedTo_, to);
    return nearest_;
  }

 private:
  // The path starts of every block written down, which do not depend on each other, and the number
  // of likely dots. Below a block whose block before it had several dots, every j has been tested
  // by then.
  RAVELKO_AVX512 static std::size_t FindStarts(Stretch& stretch, const unsigned char* bytes) {
    std::size_t dots = 0;
    bool severalBefore = false;
    std::size_t previous = 0;
    for (std::size_t k = 0; k < stretch.count; ++k) {
      const std::size_t block = stretch.block[k];
      if (HasOneDot(stretch.dots[k])) {
        const std::size_t dot = block + static_cast<std::size_t>(std::countr_zero(stretch.dots[k]));
        stretch.below[k] = dot >= 64 ? PathStartsAvx512(bytes + dot - 64) : 0;
        severalBefore = false;
      } else {
        const bool tested = severalBefore && previous + 64 == block;
        stretch.below[k] = block >= 64 && !tested ? PathStartsAvx512(bytes + block - 64) : 0;
        stretch.own[k] = PathStartsAvx512(bytes + block);
        severalBefore = true;
      }
      previous = block;
      dots += static_cast<std::size_t>(std::popcount(stretch.dots[k]));
    }
    return dots;
  }

  std::size_t searchedTo_;
  std::size_t nearest_;
};

}  // namespace

// The AVX-512 scan: a first pass over each stretch of blocks finds the likely dots alone, with the
// fewest byte classes a dot needs; the second takes them, with path starts found only around
// them. In a list like Bolvane's most blocks hold no such dot, and the first pass runs at the
// speed the list can be read.
__attribute__((target(RAVELKO_TARGET_AVX512), flatten)) std::vector<TodoCandidate> ScanAvx512(
    std::span<const unsigned char> data, bool includeHeld) {
  const unsigned char* const bytes = data.data();
  const std::size_t size = data.size();
  Candidates candidates(size);
  const auto [first, end] = BlocksOf(data);
  PathStartSearch<FindPathStartByWords> head;
  ScanRange(data, 0, first, includeHeld, head, candidates);
  if (first == end) return candidates.Take();

  // The plain scan has tested every path start below the first block.
  LazyPathStarts starts(first, head.Before(bytes, first));
  Stretch stretch;
  for (std::size_t from = first; from < end; from += 64 * kBlocksAtOnce) {
    const std::size_t to = std::min(end, from + 64 * kBlocksAtOnce);
    stretch.count = 0;
    // Each block is written down whether it has a likely dot or not, and kept only when it has;
    // two blocks at a time.
    std::size_t block = from;
    for (; block + 128 <= to; block += 128) {
      const std::uint64_t low = LikelyDotsOf(bytes + block);
      const std::uint64_t high = LikelyDotsOf(bytes + block + 64);
      stretch.block[stretch.count] = block;
      stretch.dots[stretch.count] = low;
      stretch.count += Bit(low != 0);
      stretch.block[stretch.count] = block + 64;
      stretch.dots[stretch.count] = high;
      stretch.count += Bit(high != 0);
    }
    if (block < to) {
      const std::uint64_t last = LikelyDotsOf(bytes + block);
      stretch.block[stretch.count] = block;
      stretch.dots[stretch.count] = last;
      stretch.count += Bit(last != 0);
    }
    starts.TakeBlocks(stretch, bytes, includeHeld, candidates);
  }

  PathStartSearch<FindPathStartByWords> tail(end, starts.Below(bytes, end));
  ScanRange(data, end, size, includeHeld, tail, candidates);
  return candidates.Take();
}

std::size_t LastPathStartAvx512(const unsigned char* data, std::size_t from, std::size_t to) {
  return SearchBackAvx512(data, from, to, kNoStart);
}

bool HasAvx512() {
  static const bool has =
      HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}
}  // namespace ravelko::scan
#endif
