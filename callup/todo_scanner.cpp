#include "callup/todo_scanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RAVELKO_SCAN_X86 1
#endif

#include "text/cp932_bytes.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

#if defined(RAVELKO_SCAN_X86)
// The instruction sets of the two vector forms of the scan (each chosen only where the processor
// has all of them).
#define RAVELKO_TARGET_AVX2 "avx2,bmi,bmi2,lzcnt,popcnt"
#define RAVELKO_TARGET_AVX512 "avx512f,avx512bw,bmi,bmi2,lzcnt,popcnt"
#endif

constexpr unsigned char kDot = 0x2E;
constexpr unsigned char kColon = 0x3A;
constexpr unsigned char kBackslash = 0x5C;
constexpr unsigned char kFirstBadTerminator = 10;
constexpr std::size_t kNoStart = std::string_view::npos;

// A condition as 0 or 1, for combining conditions without branches.
constexpr unsigned Bit(bool condition) {
  return condition ? 1u : 0u;
}

// Three letters as one number, bit 5 set in each.
constexpr std::uint32_t LetterKey(unsigned a, unsigned b, unsigned c) {
  return (a | b << 8 | c << 16) | 0x202020u;
}

// The extension test on the four bytes after a dot: "STX" or "TXT" by the letter test (only a..z
// are upper-cased, so a byte passes for 'S' exactly when it is 'S' or 's', that is when it equals
// 's' with bit 5 set), then a terminator below 10. Which of the two names matched does not matter.
// Written without branches: whether a dot matches is as good as random to the processor.
inline bool IsSendTextExtension(const unsigned char* afterDot) {
  const std::uint32_t key = LetterKey(afterDot[0], afterDot[1], afterDot[2]);
  return ((Bit(key == LetterKey('s', 't', 'x')) | Bit(key == LetterKey('t', 'x', 't'))) &
          Bit(afterDot[3] < kFirstBadTerminator)) != 0;
}

// A stop at j: a drive colon at j + 1 (the byte at j not a lead byte) or a doubled backslash at
// j, j + 1 (lead bytes not looked at). Without branches: which of the two stands is as good as
// random.
inline bool IsPathStart(const unsigned char* data, std::size_t j) {
  const unsigned here = data[j];
  const unsigned next = data[j + 1];
  const unsigned lead = Bit(here - 0x81u <= 0x9Fu - 0x81u) | Bit(here - 0xE0u <= 0xFCu - 0xE0u);
  return ((Bit(next == kColon) & (lead ^ 1u)) | (Bit(next == kBackslash) & Bit(here == kBackslash))) != 0;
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
std::size_t FindPathStartByWords(const unsigned char* data, std::size_t floor, std::size_t dot) {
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

using PathStartFinder = std::size_t (*)(const unsigned char*, std::size_t, std::size_t);

// Whether j is a path start depends on the bytes at j and j + 1 alone, never on the dot, so the
// nearest start below a dot is the nearest one found between the previous search and this dot,
// or else the previous search's answer. Remembering that answer makes each byte searched once
// over the whole scan: a list without any mark costs no more than one with a mark in every entry.
template <PathStartFinder Find>
class PathStartSearch {
 public:
  PathStartSearch() = default;
  // Going on from a search that has tested every j below `searchedTo` and found `nearest`.
  PathStartSearch(std::size_t searchedTo, std::size_t nearest) : searchedTo_(searchedTo), nearest_(nearest) {}

  // The nearest j < dot with a path start, or kNoStart. Dots must come in increasing order.
  std::size_t Before(const unsigned char* data, std::size_t dot) {
    const std::size_t found = Find(data, searchedTo_, dot);
    if (found != kNoStart) nearest_ = found;
    searchedTo_ = dot;
    return nearest_;
  }

 private:
  std::size_t searchedTo_ = 0;      // every j below it has been tested
  std::size_t nearest_ = kNoStart;  // the largest path start below searchedTo_
};

// The result, grown by what is found: when it is full, room is made for as many candidates as the
// rest of the list holds at the density found so far (an eighth more for the spread), at least
// half as many again as it has. A list without candidates takes no memory, and a large one is
// mostly sized once, early; room reserved but never reached is never touched.
class Candidates {
 public:
  explicit Candidates(std::size_t listSize) : listSize_(listSize) {}

  void Add(const unsigned char* bytes, std::size_t start, std::size_t dot) {
    Open(1, dot);
    Put(bytes, start, dot, true);
  }

  // Slots for up to `more` candidates, the first of them for the dot at `dot` or later, to be
  // filled by Put in order.
  void Open(std::size_t more, std::size_t dot) {
    if (found_.capacity() - count_ < more) MakeRoom(more, dot);
    if (found_.size() < count_ + more) found_.resize(count_ + more);
  }

  // Writes the next slot, and keeps it when `keep`: without a branch, which is as good as random.
  void Put(const unsigned char* bytes, std::size_t start, std::size_t dot, bool keep) {
    const std::size_t length = std::min(dot + 4 - start, kShortTextMax);
    found_[count_] =
        TodoCandidate{std::string_view(reinterpret_cast<const char*>(bytes + start), length), dot};
    count_ += Bit(keep);
  }

  // The same for a loop that keeps the place of the next slot itself: returns the first of the
  // slots, to be filled in order by PutAt, and is handed back where the filling ended.
  TodoCandidate* OpenSlots(std::size_t more, std::size_t dot) {
    Open(more, dot);
    return found_.data() + count_;
  }
  void CloseSlots(const TodoCandidate* next) { count_ = static_cast<std::size_t>(next - found_.data()); }

  std::vector<TodoCandidate> Take() {
    found_.resize(count_);
    return std::move(found_);
  }

 private:
  void MakeRoom(std::size_t atLeast, std::size_t dot) {
    constexpr std::size_t kFirstRoom = 16;
    // Every candidate after this one needs its own dot and four bytes after it.
    const std::size_t mostStillPossible = (listSize_ - dot) / 5 + 1;
    const double density = static_cast<double>(count_) / static_cast<double>(dot + 1);
    const auto projected = static_cast<std::size_t>(density * static_cast<double>(listSize_ - dot) * 1.125);
    const std::size_t more = std::min(std::max({projected, count_ / 2, kFirstRoom}), mostStillPossible);
    found_.reserve(count_ + std::max(more, atLeast));
  }

  std::size_t listSize_;
  std::size_t count_ = 0;  // the slots of found_ that hold candidates
  std::vector<TodoCandidate> found_;
};

// Writes the candidate into `slot` and returns where the next one goes: `slot` again unless `keep`.
inline TodoCandidate* PutAt(TodoCandidate* slot, const unsigned char* bytes, std::size_t start,
                            std::size_t dot, bool keep) {
  const std::size_t length = std::min(dot + 4 - start, kShortTextMax);
  *slot = TodoCandidate{std::string_view(reinterpret_cast<const char*>(bytes + start), length), dot};
  return slot + Bit(keep);
}

// Whether the dot's entry is a candidate, its path (if it has one) starting at `start`: the
// extension matches and the entry is taken. Without a branch: the compiler turns a chain of
// conditions into a chain of branches, and which extension stands, or which terminator, is as
// good as random. So the letters are tested as a product (zero when they are one name or the
// other) and the held rule as one bound on the terminator.
// Whether the dot ends a taken entry: its extension matches and the entry is active, or on hold
// with `includeHeld`. Without a branch: the compiler turns a chain of conditions into a chain of
// branches, and which extension stands, or which terminator, is as good as random. So the letters
// are tested as a product (zero when they are one name or the other) and the held rule as one
// bound on the terminator.
inline bool IsTakenEntry(const unsigned char* bytes, std::size_t dot, bool includeHeld) {
  // The three letters and the terminator in one read, the first letter lowest.
  std::uint32_t afterDot;
  std::memcpy(&afterDot, bytes + dot + 1, sizeof afterDot);
  if constexpr (std::endian::native == std::endian::big) afterDot = __builtin_bswap32(afterDot);
  const std::uint32_t key = (afterDot & 0xFFFFFFu) | LetterKey(0, 0, 0);
  const std::uint64_t otherLetters =
      std::uint64_t{key ^ LetterKey('s', 't', 'x')} * std::uint64_t{key ^ LetterKey('t', 'x', 't')};
  const unsigned terminatorBound = includeHeld ? kFirstBadTerminator : 1u;
  return (otherLetters | Bit((afterDot >> 24) >= terminatorBound)) == 0;
}

// Whether the dot's entry is a candidate, its path (if it has one) starting at `start`.
inline bool IsTaken(const unsigned char* bytes, std::size_t dot, std::size_t start, bool includeHeld) {
  return IsTakenEntry(bytes, dot, includeHeld) & (start != kNoStart);
}

inline void TakeMatch(const unsigned char* bytes, std::size_t dot, std::size_t start, bool includeHeld,
                      Candidates& out) {
  if (IsTaken(bytes, dot, start, includeHeld)) out.Add(bytes, start, dot);
}

// Handles the dot at i: a candidate for a taken entry goes to `out`. Returns where the scan goes
// on: after the terminator when the extension matched, at the next byte otherwise. The path start
// is looked for at every dot that gets here, matched or not, so that the one branch left is on
// the outcome.
template <PathStartFinder Find>
inline std::size_t TakeDot(const unsigned char* bytes, std::size_t size, std::size_t i, bool includeHeld,
                           PathStartSearch<Find>& pathStarts, Candidates& out) {
  if (size - i < 5) return size;  // no room for the letters and the terminator, nor for any later dot
  TakeMatch(bytes, i, pathStarts.Before(bytes, i), includeHeld, out);
  return IsSendTextExtension(bytes + i + 1) ? i + 5 : i + 1;
}

// The next dot in [i, to); `to` when there is none.
std::size_t NextDot(const unsigned char* bytes, std::size_t to, std::size_t i) {
  const void* found = std::memchr(bytes + i, kDot, to - i);
  return found == nullptr ? to : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
}

// The scan of the dots in [from, to), stepping from dot to dot with memchr.
template <PathStartFinder Find>
void ScanRange(std::span<const unsigned char> data, std::size_t from, std::size_t to, bool includeHeld,
               PathStartSearch<Find>& pathStarts, Candidates& out) {
  const unsigned char* const bytes = data.data();
  std::size_t i = from;
  while (i < to) {
    i = NextDot(bytes, to, i);
    if (i >= to) break;
    i = TakeDot(bytes, data.size(), i, includeHeld, pathStarts, out);
  }
}

std::vector<TodoCandidate> ScanWithMemchr(std::span<const unsigned char> data, bool includeHeld) {
  Candidates candidates(data.size());
  PathStartSearch<FindPathStartByWords> pathStarts;
  ScanRange(data, 0, data.size(), includeHeld, pathStarts, candidates);
  return candidates.Take();
}

#if defined(RAVELKO_SCAN_X86)
// The bytes of a block of 64 that the pattern looks at, bit k standing for the block's byte k.
struct ByteClasses {
  std::uint64_t dots;
  std::uint64_t sOrT;  // 'S', 's', 'T', 't'
  std::uint64_t colons;
  std::uint64_t backslashes;
  std::uint64_t leadBytes;
};

__attribute__((target(RAVELKO_TARGET_AVX512))) inline ByteClasses ClassifyAvx512(const unsigned char* at) {
  const __m512i bytes = _mm512_load_si512(at);
  const __m512i lower = _mm512_or_si512(bytes, _mm512_set1_epi8(0x20));
  const __mmask64 low = _mm512_cmple_epu8_mask(
      _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(0x81))), _mm512_set1_epi8(0x9F - 0x81));
  const __mmask64 high =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(0xE0))),
                             _mm512_set1_epi8(static_cast<char>(0xFC - 0xE0)));
  return {_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(kDot))),
          _mm512_cmpeq_epi8_mask(lower, _mm512_set1_epi8('s')) |
              _mm512_cmpeq_epi8_mask(lower, _mm512_set1_epi8('t')),
          _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(kColon))),
          _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(kBackslash))), low | high};
}

__attribute__((target(RAVELKO_TARGET_AVX2))) inline std::uint64_t Mask(__m256i lanes) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes))};
}

// The classes of 32 bytes as the low half of each mask.
__attribute__((target(RAVELKO_TARGET_AVX2))) inline ByteClasses ClassifyHalfAvx2(const unsigned char* at) {
  const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i lower = _mm256_or_si256(bytes, _mm256_set1_epi8(0x20));
  const __m256i low = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0x81)));
  const __m256i high = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xE0)));
  const __m256i lead = _mm256_or_si256(
      _mm256_cmpeq_epi8(_mm256_min_epu8(low, _mm256_set1_epi8(0x9F - 0x81)), low),
      _mm256_cmpeq_epi8(_mm256_min_epu8(high, _mm256_set1_epi8(static_cast<char>(0xFC - 0xE0))), high));
  const __m256i sOrT = _mm256_or_si256(_mm256_cmpeq_epi8(lower, _mm256_set1_epi8('s')),
                                       _mm256_cmpeq_epi8(lower, _mm256_set1_epi8('t')));
  return {Mask(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(kDot)))), Mask(sOrT),
          Mask(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(kColon)))),
          Mask(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(kBackslash)))), Mask(lead)};
}

__attribute__((target(RAVELKO_TARGET_AVX2))) inline ByteClasses ClassifyAvx2(const unsigned char* at) {
  const ByteClasses low = ClassifyHalfAvx2(at);
  const ByteClasses high = ClassifyHalfAvx2(at + 32);
  return {low.dots | high.dots << 32, low.sOrT | high.sOrT << 32, low.colons | high.colons << 32,
          low.backslashes | high.backslashes << 32, low.leadBytes | high.leadBytes << 32};
}

// The dots of a block that can match and its path starts, each mark standing at the byte after
// the one it is for: a dot can match only when an 'S', 's', 'T' or 't' follows it (passing the
// others by changes nothing), and j is a path start by the bytes at j and j + 1. Marked so, a
// block needs only three bits of the block before it (its last byte's classes), not the block
// after it. Bit k stands for the byte at the block's start + k - 1.
struct BlockMarks {
  std::uint64_t likelyDots;
  std::uint64_t pathStarts;
};

// The classes of the byte before a block, as bit 0.
struct Carry {
  std::uint64_t dot = 0;
  std::uint64_t leadByte = 0;
  std::uint64_t backslash = 0;
};

inline BlockMarks MarksOf(const ByteClasses& block, Carry& carry) {
  const std::uint64_t dotBefore = block.dots << 1 | carry.dot;
  const std::uint64_t leadBefore = block.leadBytes << 1 | carry.leadByte;
  const std::uint64_t backslashBefore = block.backslashes << 1 | carry.backslash;
  carry = {block.dots >> 63, block.leadBytes >> 63, block.backslashes >> 63};
  return {block.sOrT & dotBefore, (block.colons & ~leadBefore) | (block.backslashes & backslashBefore)};
}

// Either value without a branch: which one it is is as good as random.
inline std::size_t Select(bool first, std::size_t a, std::size_t b) {
  const std::size_t all = 0 - static_cast<std::size_t>(first);
  return (a & all) | (b & ~all);
}

// The highest path start of `pathStarts` as an index, or `otherwise` when there is none.
inline std::size_t HighestStart(std::uint64_t pathStarts, std::size_t block, std::size_t otherwise) {
  return Select(pathStarts != 0, block + 63 - static_cast<std::size_t>(std::countl_zero(pathStarts)),
                otherwise);
}

// The nearest path start below bit `bit` (0..63; 64 gives a value that is not used) of the block
// at `block`: the block's highest start below it, or else the nearest start below the block.
inline std::size_t NearestStart(std::uint64_t pathStarts, unsigned bit, std::size_t block,
                                std::size_t belowBlock) {
  return HighestStart(pathStarts & ((std::uint64_t{1} << (bit & 63)) - 1), block, belowBlock);
}

// The dots that can match, with their path starts, written down block by block and taken in
// batches. The first dot of a block is written whether the block has one or not (the count moves
// on only when it has): that keeps the branch on whether a stretch of bytes holds such a dot,
// which no processor can foresee, out of the reading of the list.
struct DotBatch {
  static constexpr std::size_t kSize = 128;
  static constexpr std::size_t kFull = kSize - 33;  // a block adds at most 32, and one written ahead
  std::size_t dots[kSize];
  std::size_t starts[kSize];
};

// Writes the block's dots from `count` on and returns the new count (kept in a register by the
// caller: a count kept beside the arrays would be stored and loaded again at every write).
inline std::size_t AddDots(DotBatch& batch, std::size_t count, const BlockMarks& marks, std::size_t block,
                           std::size_t nearestBelow) {
  const auto first = static_cast<unsigned>(std::countr_zero(marks.likelyDots));
  batch.dots[count] = block + first;
  batch.starts[count] = NearestStart(marks.pathStarts, first, block, nearestBelow);
  count += marks.likelyDots != 0;
  for (std::uint64_t rest = marks.likelyDots & (marks.likelyDots - 1); rest != 0; rest &= rest - 1) {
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
    const bool taken = IsTaken(bytes, dot, start, includeHeld);
    out.Put(bytes, taken ? start : dot, dot, taken);  // a dot without a path writes a slot it does not keep
  }
}

// The scan 64 bytes at a time over the blocks that lie on 64-byte boundaries, with the plain scan
// before the first and after the last. The nearest path start below each block is carried from
// block to block, so the path start of every dot comes from the masks and no byte is looked at
// twice. The bytes after a matched dot are letters and a terminator, never a dot, so taking every
// dot of a mask skips none that the scan goes on to.
template <ByteClasses (*Classify)(const unsigned char*)>
[[gnu::always_inline]] inline std::vector<TodoCandidate> ScanByBlocks(std::span<const unsigned char> data,
                                                                      bool includeHeld) {
  const unsigned char* const bytes = data.data();
  const std::size_t size = data.size();
  Candidates candidates(size);
  const std::size_t first = std::min(size, (64 - reinterpret_cast<std::uintptr_t>(bytes) % 64) % 64);
  // The dots of the last block need four bytes after it.
  const std::size_t blocks = size - first >= 64 + 4 ? (size - first - 4) / 64 : 0;
  const std::size_t end = first + 64 * blocks;

  PathStartSearch<FindPathStartByWords> head;
  ScanRange(data, 0, blocks == 0 ? size : first, includeHeld, head, candidates);
  if (blocks == 0) return candidates.Take();

  // The marks for the byte before the first block: its dot was the plain scan's; a path start there
  // is found again, the same; before the list's first byte there is none.
  std::size_t nearest = head.Before(bytes, first);  // the nearest path start below the block at hand
  Carry carry;
  if (first > 0) {
    carry.leadByte = Bit(cp932::IsLeadByte(bytes[first - 1]));
    carry.backslash = Bit(bytes[first - 1] == kBackslash);
  }
  std::uint64_t keep = first > 0 ? ~std::uint64_t{0} : ~std::uint64_t{1};
  DotBatch batch;
  std::size_t count = 0;
  for (std::size_t block = first; block < end; block += 64) {
    BlockMarks marks = MarksOf(Classify(bytes + block), carry);
    marks.pathStarts &= keep;
    keep = ~std::uint64_t{0};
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
  PathStartSearch<FindPathStartByWords> tail(end - 1, nearest);
  ScanRange(data, end - 1, size, includeHeld, tail, candidates);
  return candidates.Take();
}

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

// A block of a stretch with likely dots (dots that an 'S', 's', 'T' or 't' follows), as the first
// pass writes it down, bit k of `dots` standing for the byte at block + k; the second pass adds
// the path starts around them.
struct LikelyDots {
  std::size_t block;
  std::uint64_t dots;
  // With one dot: the path starts among the 64 values of j right below it. With more: those among
  // the 64 below the block, and those of the block itself.
  std::uint64_t below;
  std::uint64_t own;
};

inline bool HasOneDot(const LikelyDots& block) {
  return (block.dots & (block.dots - 1)) == 0;
}

// The 64 values of j from `low` on that lie at or above `searchedTo`.
inline std::uint64_t Untested(std::size_t low, std::size_t searchedTo) {
  const std::size_t tested = searchedTo > low ? searchedTo - low : 0;
  return tested >= 64 ? 0 : ~std::uint64_t{0} << tested;
}

// The second pass: takes the likely dots, with path starts found only around them. Each j is still
// tested at most once over the whole scan: a search further down than the 64 values below a dot
// or a block goes only to where the search before it ended, and in a list like Bolvane's it is rare.
class LazyPathStarts {
 public:
  LazyPathStarts(std::size_t searchedTo, std::size_t nearest) : searchedTo_(searchedTo), nearest_(nearest) {}

  RAVELKO_AVX512 void TakeBlocks(LikelyDots* blocks, std::size_t count, std::size_t dots,
                                 const unsigned char* bytes, bool includeHeld, Candidates& out) {
    if (count == 0) return;
    FindStarts(blocks, count, bytes);
    TodoCandidate* next = out.OpenSlots(dots, blocks[0].block);
    std::size_t searchedTo = searchedTo_;  // every j below it has been tested
    std::size_t nearest = nearest_;        // the largest path start below searchedTo
    for (std::size_t k = 0; k < count; ++k) {
      const LikelyDots& block = blocks[k];
      if (HasOneDot(block)) {
        const std::size_t dot = block.block + static_cast<std::size_t>(std::countr_zero(block.dots));
        // A dot that is no taken entry needs no path start, and the search is left where it was.
        if (!IsTakenEntry(bytes, dot, includeHeld)) continue;
        std::size_t start = nearest;
        const std::size_t low = dot - 64;
        const std::size_t highest = low + 63 - static_cast<std::size_t>(std::countl_zero(block.below));
        if (dot >= 64 && block.below != 0 && highest >= searchedTo) [[likely]] {
          // The usual case, which does not wait for the search before it: a start close below.
          start = highest;
        } else if (dot >= 64) {
          const std::uint64_t window = block.below & Untested(low, searchedTo);
          start = HighestStart(window, low, nearest);
          if (window == 0 && searchedTo < low) [[unlikely]]
            start = SearchBackAvx512(bytes, searchedTo, low, nearest);
        } else if (searchedTo < dot) {
          start = SearchBackAvx512(bytes, searchedTo, dot, nearest);
        }
        const bool taken = start != kNoStart;
        next = PutAt(next, bytes, taken ? start : dot, dot, taken);
        nearest = start;
        searchedTo = dot;
        continue;
      }
      std::size_t nearestBelow = nearest;  // the nearest path start below the block
      if (block.block >= 64) [[likely]] {
        const std::size_t low = block.block - 64;
        const std::uint64_t window = block.below & Untested(low, searchedTo);
        nearestBelow = HighestStart(window, low, nearest);
        if (window == 0 && searchedTo < low) [[unlikely]]
          nearestBelow = SearchBackAvx512(bytes, searchedTo, low, nearest);
      } else if (searchedTo < block.block) {
        nearestBelow = SearchBackAvx512(bytes, searchedTo, block.block, nearest);
      }
      nearest = HighestStart(block.own, block.block, nearestBelow);
      searchedTo = block.block + 64;
      if (nearest == kNoStart) continue;  // no dot of the block has a path
      std::uint64_t rest = block.dots;
      do {
        const auto bit = static_cast<unsigned>(std::countr_zero(rest));
        const std::size_t dot = block.block + bit;
        const std::size_t start = NearestStart(block.own, bit, block.block, nearestBelow);
        const bool taken = IsTaken(bytes, dot, start, includeHeld);
        next = PutAt(next, bytes, taken ? start : dot, dot,
                     taken);  // a dot without a path writes a slot it does not keep
        rest &= rest - 1;
      } while (rest != 0);
    }
    out.CloseSlots(next);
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
  // The path starts of every block written down, which do not depend on each other. Below a block
  // whose block before it had several dots, every j has been tested by then.
  RAVELKO_AVX512 static void FindStarts(LikelyDots* blocks, std::size_t count, const unsigned char* bytes) {
    bool severalBefore = false;
    std::size_t previous = 0;
    for (std::size_t k = 0; k < count; ++k) {
      LikelyDots& block = blocks[k];
      if (HasOneDot(block)) {
        const std::size_t dot = block.block + static_cast<std::size_t>(std::countr_zero(block.dots));
        block.below = dot >= 64 ? PathStartsAvx512(bytes + dot - 64) : 0;
        severalBefore = false;
      } else {
        const bool tested = severalBefore && previous + 64 == block.block;
        block.below = block.block >= 64 && !tested ? PathStartsAvx512(bytes + block.block - 64) : 0;
        block.own = PathStartsAvx512(bytes + block.block);
        severalBefore = true;
      }
      previous = block.block;
    }
  }

  std::size_t searchedTo_;
  std::size_t nearest_;
};

// The AVX-512 scan: a first pass over each stretch of blocks finds the likely dots alone, with the
// fewest byte classes a dot needs; the second takes them, with path starts found only around
// them. In a list like Bolvane's most blocks hold no such dot, and the first pass runs at the
// speed the list can be read.
RAVELKO_AVX512 [[gnu::flatten]] std::vector<TodoCandidate> ScanAvx512(std::span<const unsigned char> data,
                                                                      bool includeHeld) {
  const unsigned char* const bytes = data.data();
  const std::size_t size = data.size();
  Candidates candidates(size);
  const std::size_t first = std::min(size, (64 - reinterpret_cast<std::uintptr_t>(bytes) % 64) % 64);
  // The dots of the last block need four bytes after it.
  const std::size_t blocks = size - first >= 64 + 4 ? (size - first - 4) / 64 : 0;
  const std::size_t end = first + 64 * blocks;

  PathStartSearch<FindPathStartByWords> head;
  ScanRange(data, 0, blocks == 0 ? size : first, includeHeld, head, candidates);
  if (blocks == 0) return candidates.Take();

  // The plain scan has tested every path start below the first block.
  LazyPathStarts starts(first, head.Before(bytes, first));
  const __m512i dot = _mm512_set1_epi8(static_cast<char>(kDot));
  const __m512i caseBit = _mm512_set1_epi8(0x20);
  const __m512i s = _mm512_set1_epi8('s');
  const __m512i t = _mm512_set1_epi8('t');
  LikelyDots written[kBlocksAtOnce];
  for (std::size_t stretch = first; stretch < end; stretch += 64 * kBlocksAtOnce) {
    const std::size_t stretchEnd = std::min(end, stretch + 64 * kBlocksAtOnce);
    std::size_t count = 0;
    std::size_t dots = 0;
    for (std::size_t block = stretch; block < stretchEnd; block += 64) {
      const __m512i after = _mm512_or_si512(_mm512_loadu_si512(bytes + block + 1), caseBit);
      const __mmask64 dotMask = _mm512_cmpeq_epi8_mask(_mm512_load_si512(bytes + block), dot);
      const std::uint64_t likely = _cvtmask64_u64(_mm512_mask_cmpeq_epi8_mask(dotMask, after, s) |
                                                  _mm512_mask_cmpeq_epi8_mask(dotMask, after, t));
      // Written down whether the block has such a dot or not; kept only when it has.
      written[count].block = block;
      written[count].dots = likely;
      count += Bit(likely != 0);
      dots += static_cast<std::size_t>(std::popcount(likely));
    }
    starts.TakeBlocks(written, count, dots, bytes, includeHeld, candidates);
  }

  PathStartSearch<FindPathStartByWords> tail(end, starts.Below(bytes, end));
  ScanRange(data, end, size, includeHeld, tail, candidates);
  return candidates.Take();
}
#undef RAVELKO_AVX512

__attribute__((target(RAVELKO_TARGET_AVX2), flatten)) std::vector<TodoCandidate> ScanAvx2(
    std::span<const unsigned char> data, bool includeHeld) {
  return ScanByBlocks<ClassifyAvx2>(data, includeHeld);
}

bool HasAvx2() {
  // Every processor with AVX2 and BMI2 has LZCNT too (which not every compiler can ask for).
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return has;
}

bool HasAvx512() {
  static const bool has =
      HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}
#endif

}  // namespace

std::vector<TodoCandidate> ScanTodoList(std::span<const unsigned char> data, bool includeHeld) {
  return detail::AvailableScanForms().front().scan(data, includeHeld);
}

namespace detail {
std::vector<TodoCandidate> ScanTodoListWithMemchr(std::span<const unsigned char> data, bool includeHeld) {
  return ScanWithMemchr(data, includeHeld);
}

const std::vector<ScanForm>& AvailableScanForms() {
  static const std::vector<ScanForm> forms = [] {
    std::vector<ScanForm> available;
#if defined(RAVELKO_SCAN_X86)
    if (HasAvx512()) available.push_back({"avx512", ScanAvx512});
    if (HasAvx2()) available.push_back({"avx2", ScanAvx2});
#endif
    available.push_back({"memchr", ScanWithMemchr});
    return available;
  }();
  return forms;
}
}  // namespace detail

}  // namespace ravelko
