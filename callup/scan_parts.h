// The parts the forms of the to-do list scan share: the byte tests of the pattern, the plain
// backward search for a path start, the result under construction and the plain scan of a range.
// Internal to the scanner.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "callup/todo_scanner.h"
#include "text/short_text.h"

namespace ravelko::scan {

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
inline std::uint64_t LoadLanes(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The nearest j in [floor, dot) with a path start, or kNoStart. Eight bytes at a time: most of a
// path's bytes are neither colon nor backslash, and a word without either is passed at once.
// Lane L of a word loaded at `base` stands for j = base + L, its mark byte being lane L + 1, so a
// word covers seven values of j and the next word is loaded seven bytes lower.
inline std::size_t FindPathStartByWords(const unsigned char* data, std::size_t floor, std::size_t dot) {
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
    found_[count_] = Candidate(bytes, start, dot);
    count_ += Bit(keep);
  }

  // For a loop that appends the candidates it keeps: room for `more` of them, the first for the
  // dot at `dot` or later; then Push for each, and EndPushes.
  void ReserveFor(std::size_t more, std::size_t dot) {
    found_.resize(count_);
    if (found_.capacity() - count_ < more) MakeRoom(more, dot);
  }
  void Push(const unsigned char* bytes, std::size_t start, std::size_t dot) {
    found_.push_back(Candidate(bytes, start, dot));
  }
  void EndPushes() { count_ = found_.size(); }

  std::vector<TodoCandidate> Take() {
    found_.resize(count_);
    return std::move(found_);
  }

 private:
  // The path from `start` up to the dot's last letter, cut at 255 bytes.
  static TodoCandidate Candidate(const unsigned char* bytes, std::size_t start, std::size_t dot) {
    const std::size_t length = std::min(dot + 4 - start, kShortTextMax);
    return TodoCandidate{std::string_view(reinterpret_cast<const char*>(bytes + start), length), dot};
  }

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
inline std::size_t NextDot(const unsigned char* bytes, std::size_t to, std::size_t i) {
  const void* found = std::memchr(bytes + i, kDot, to - i);
  return found == nullptr ? to : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
}

// The scan of the dots in [from, to), stepping from dot to dot with memchr.
template <PathStartFinder Find>
inline void ScanRange(std::span<const unsigned char> data, std::size_t from, std::size_t to, bool includeHeld,
                      PathStartSearch<Find>& pathStarts, Candidates& out) {
  const unsigned char* const bytes = data.data();
  std::size_t i = from;
  while (i < to) {
    i = NextDot(bytes, to, i);
    if (i >= to) break;
    i = TakeDot(bytes, data.size(), i, includeHeld, pathStarts, out);
  }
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

// The part of the list the block forms read 64 bytes at a time: the blocks on 64-byte boundaries
// from `first` to `end`, each dot of which has its four bytes after it. The plain scan takes the
// bytes before `first` and from `end` on; without a whole block, `first` and `end` are the size.
struct AlignedBlocks {
  std::size_t first;
  std::size_t end;
};

inline AlignedBlocks BlocksOf(std::span<const unsigned char> data) {
  const std::size_t size = data.size();
  const std::size_t first = std::min(size, (64 - reinterpret_cast<std::uintptr_t>(data.data()) % 64) % 64);
  const std::size_t blocks = size - first >= 64 + 4 ? (size - first - 4) / 64 : 0;
  if (blocks == 0) return {size, size};
  return {first, first + 64 * blocks};
}

}  // namespace ravelko::scan
