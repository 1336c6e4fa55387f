// The AVX2 form of the to-do list scan.
#include "callup/scan_forms.h"

#if defined(RAVELKO_SCAN_X86)
#include <immintrin.h>

#include "callup/scan_parts.h"
#include "text/cp932_bytes.h"

// The instruction sets of this form (chosen only where the processor has all of them).
#define RAVELKO_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

namespace ravelko::scan {
namespace {

// The highest path start of `pathStarts` as an index, or `otherwise` when there is none; without
// a branch, since which one it is is as good as random.
inline std::size_t HighestStart(std::uint64_t pathStarts, std::size_t block, std::size_t otherwise) {
  const std::size_t all = 0 - static_cast<std::size_t>(pathStarts != 0);
  return ((block + 63 - static_cast<std::size_t>(std::countl_zero(pathStarts))) & all) | (otherwise & ~all);
}

// The nearest path start below bit `bit` (0..63; 64 gives a value that is not used) of the block
// at `block`: the block's highest start below it, or else the nearest start below the block.
inline std::size_t NearestStart(std::uint64_t pathStarts, unsigned bit, std::size_t block,
                                std::size_t belowBlock) {
  return HighestStart(pathStarts & ((std::uint64_t{1} << (bit & 63)) - 1), block, belowBlock);
}

// The blocks on 64-byte boundaries from `first` to `end` (each dot in them has its four bytes after
// it); the plain scan takes the bytes around them. Without a whole block, both are the size.
inline std::pair<std::size_t, std::size_t> BlocksOf(std::span<const unsigned char> data) {
  const std::size_t size = data.size();
  const std::size_t first = std::min(size, (64 - reinterpret_cast<std::uintptr_t>(data.data()) % 64) % 64);
  const std::size_t blocks = size - first >= 64 + 4 ? (size - first - 4) / 64 : 0;
  if (blocks == 0) return {size, size};
  return {first, first + 64 * blocks};
}

// The bytes of a block of 64 that the pattern looks at, bit k standing for the block's byte k.
struct ByteClasses {
  std::uint64_t matches;  // dots with "STX" or "TXT" and a terminator below 10 after them
  std::uint64_t colons;
  std::uint64_t backslashes;
  std::uint64_t leadBytes;
};

RAVELKO_AVX2 inline std::uint64_t Mask(__m256i lanes) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes))};
}

// The 32 bytes from `at + shift` with bit 5 set in each: an 'S' or 's' is then 's', and so on.
RAVELKO_AVX2 inline __m256i LettersAt(const unsigned char* at, int shift) {
  return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + shift)),
                         _mm256_set1_epi8(0x20));
}

RAVELKO_AVX2 inline __m256i Equal(__m256i lanes, char byte) {
  return _mm256_cmpeq_epi8(lanes, _mm256_set1_epi8(byte));
}

// Where the three bytes after each of the 32 at `at` are the letters a, b, c by the letter test.
RAVELKO_AVX2 inline __m256i LettersAfter(const unsigned char* at, char a, char b, char c) {
  const __m256i ab = _mm256_and_si256(Equal(LettersAt(at, 1), a), Equal(LettersAt(at, 2), b));
  return _mm256_and_si256(ab, Equal(LettersAt(at, 3), c));
}

// The classes of 32 bytes as the low half of each mask; reads the 4 bytes after them too.
RAVELKO_AVX2 inline ByteClasses ClassifyHalfAvx2(const unsigned char* at) {
  const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i low = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0x81)));
  const __m256i high = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xE0)));
  const __m256i lead = _mm256_or_si256(
      _mm256_cmpeq_epi8(_mm256_min_epu8(low, _mm256_set1_epi8(0x9F - 0x81)), low),
      _mm256_cmpeq_epi8(_mm256_min_epu8(high, _mm256_set1_epi8(static_cast<char>(0xFC - 0xE0))), high));
  // The extension test at every byte, so that the rest of the scan sees only the dots that match
  // (IsTakenEntry tests each again: one let through wrongly is dropped there, one held back is lost).
  const __m256i letters = _mm256_or_si256(LettersAfter(at, 's', 't', 'x'), LettersAfter(at, 't', 'x', 't'));
  const __m256i terminator = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 4));
  const __m256i small =
      _mm256_cmpeq_epi8(_mm256_min_epu8(terminator, _mm256_set1_epi8(kFirstBadTerminator - 1)), terminator);
  const __m256i matches =
      _mm256_and_si256(_mm256_and_si256(Equal(bytes, static_cast<char>(kDot)), small), letters);
  return {Mask(matches), Mask(Equal(bytes, static_cast<char>(kColon))),
          Mask(Equal(bytes, static_cast<char>(kBackslash))), Mask(lead)};
}

RAVELKO_AVX2 inline ByteClasses ClassifyAvx2(const unsigned char* at) {
  const ByteClasses low = ClassifyHalfAvx2(at), high = ClassifyHalfAvx2(at + 32);
  return {low.matches | high.matches << 32, low.colons | high.colons << 32,
          low.backslashes | high.backslashes << 32, low.leadBytes | high.leadBytes << 32};
}

// The matching dots of a block and its path starts, bit k for the byte at the block's start + k - 1:
// j is a path start by the bytes at j and j + 1, so marked at the byte after, a block needs only
// its last byte's classes from the block before, not the block after; the dots move along.
struct BlockMarks {
  std::uint64_t dots;
  std::uint64_t pathStarts;
};

// The classes of the byte before a block, as bit 0.
struct Carry {
  std::uint64_t match = 0, leadByte = 0, backslash = 0;
};

inline BlockMarks MarksOf(const ByteClasses& block, Carry& carry) {
  const std::uint64_t leadBefore = block.leadBytes << 1 | carry.leadByte;
  const std::uint64_t backslashBefore = block.backslashes << 1 | carry.backslash;
  const std::uint64_t dots = block.matches << 1 | carry.match;
  carry = {block.matches >> 63, block.leadBytes >> 63, block.backslashes >> 63};
  return {dots, (block.colons & ~leadBefore) | (block.backslashes & backslashBefore)};
}

// The matching dots and their path starts, written down block by block and taken in batches. A
// block's first dot is written whether it has one or not (the count moves on only when it has), so
// the branch on whether a stretch holds a dot, which no processor foresees, stays out of the reading.
struct DotBatch {
  static constexpr std::size_t kSize = 128;
  static constexpr std::size_t kFull = kSize - 14;  // a block adds 13 at most, and one written ahead
  std::size_t dots[kSize];
  std::size_t starts[kSize];
};

// Writes the block's dots from `count` on and returns the new count (kept in a register by the
// caller: a count kept beside the arrays would be stored and loaded again at every write).
inline std::size_t AddDots(DotBatch& batch, std::size_t count, const BlockMarks& marks, std::size_t block,
                           std::size_t nearestBelow) {
  const auto first = static_cast<unsigned>(std::countr_zero(marks.dots));
  batch.dots[count] = block + first;
  batch.starts[count] = NearestStart(marks.pathStarts, first, block, nearestBelow);
  count += marks.dots != 0;
  for (std::uint64_t rest = marks.dots & (marks.dots - 1); rest != 0; rest &= rest - 1) {
    const auto bit = static_cast<unsigned>(std::countr_zero(rest));
    batch.dots[count] = block + bit;
    batch.starts[count] = NearestStart(marks.pathStarts, bit, block, nearestBelow);
    ++count;
  }
  return count;
}

// Kept out of the block loop, so that the loop holds its constants in registers.
[[gnu::noinline]] void TakeBatch(const DotBatch& batch, std::size_t count, const unsigned char* bytes,
                                 bool includeHeld, Candidates& out) {
  if (count == 0) return;
  out.Open(count, batch.dots[0]);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t dot = batch.dots[k];
    const std::size_t start = batch.starts[k];
    const bool taken = IsTakenEntry(bytes, dot, includeHeld) & (start != kNoStart);
    out.Put(bytes, taken ? start : dot, dot, taken);  // a dot without a path writes a slot it does not keep
  }
}

}  // namespace

// The scan 64 bytes at a time over the blocks on 64-byte boundaries, the plain scan before the first
// and after the last. The nearest path start below each block is carried from block to block, so
// no byte is looked at twice. The bytes after a matched dot are letters and a terminator, never a
// dot, so taking every dot of a mask skips none that the scan goes on to.
RAVELKO_AVX2 __attribute__((flatten)) std::vector<TodoCandidate> ScanAvx2(std::span<const unsigned char> data,
                                                                          bool includeHeld) {
  const unsigned char* const bytes = data.data();
  const std::size_t size = data.size();
  Candidates candidates(size);
  const auto [first, end] = BlocksOf(data);
  PathStartSearch head;
  ScanRange(data, 0, first, includeHeld, head, candidates);
  if (first == end) return candidates.Take();

  // The marks for the byte before the first block: its dot was the plain scan's; a path start there
  // is found again, the same; before the list's first byte there is none.
  std::size_t nearest = head.Before(bytes, first);  // the nearest path start below the block at hand
  Carry carry{0, Bit(first > 0 && cp932::IsLeadByte(bytes[first - 1])),
              Bit(first > 0 && bytes[first - 1] == kBackslash)};
  std::uint64_t keep = first > 0 ? ~std::uint64_t{0} : ~std::uint64_t{1};
  DotBatch batch;
  std::size_t count = 0;
  for (std::size_t block = first; block < end; block += 64) {
    BlockMarks marks = MarksOf(ClassifyAvx2(bytes + block), carry);
    marks.pathStarts &= keep;
    keep = ~std::uint64_t{0};
    // Without a path start below or inside the block its dots yield nothing: a list without marks
    // writes none of them down.
    marks.dots &= 0 - std::uint64_t{Bit(nearest != kNoStart) | Bit(marks.pathStarts != 0)};
    const std::size_t before = block - 1;  // bit k stands for before + k (wraps for a block at 0)
    count = AddDots(batch, count, marks, before, nearest);
    nearest = HighestStart(marks.pathStarts, before, nearest);
    if (count > DotBatch::kFull) {
      TakeBatch(batch, count, bytes, includeHeld, candidates);
      count = 0;
    }
  }
  TakeBatch(batch, count, bytes, includeHeld, candidates);

  // The last block's last byte is the plain scan's, as a dot and as a path start.
  PathStartSearch tail{end - 1, nearest};
  ScanRange(data, end - 1, size, includeHeld, tail, candidates);
  return candidates.Take();
}

bool HasAvx2() {
  // Every processor with AVX2 and BMI2 has LZCNT too (which not every compiler can ask for).
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}

}  // namespace ravelko::scan
#endif
