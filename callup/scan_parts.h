// What the forms of the to-do list scan share: the byte tests of the pattern, the plain backward
// search for a path start, the result under construction and the plain scan of a range. Internal
// to the scanner.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "callup/todo_scanner.h"
#include "text/cp932_bytes.h"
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

// A stop at j: a drive colon at j + 1 (the byte at j not a lead byte) or a doubled backslash at
// j, j + 1 (lead bytes not looked at). Without branches: which of the two stands is as good as
// random.
inline bool IsPathStart(const unsigned char* data, std::size_t j) {
  const unsigned char here = data[j];
  const unsigned char next = data[j + 1];
  return ((Bit(next == kColon) & Bit(!cp932::IsLeadByte(here))) |
          (Bit(next == kBackslash) & Bit(here == kBackslash))) != 0;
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

// Whether j is a path start depends on the bytes at j and j + 1 alone, never on the dot, so the
// nearest start below a dot is the nearest one found between the previous search and this dot,
// or else the previous search's answer. Remembering that answer makes each byte searched once
// over the whole scan: a list without any mark costs no more than one with a mark in every entry.
struct PathStartSearch {
  std::size_t searchedTo = 0;      // every j below it has been tested
  std::size_t nearest = kNoStart;  // the largest path start below searchedTo

  // The nearest j < dot with a path start, or kNoStart. Dots must come in increasing order.
  std::size_t Before(const unsigned char* data, std::size_t dot) {
    const std::size_t found = FindPathStartByWords(data, searchedTo, dot);
    if (found != kNoStart) nearest = found;
    searchedTo = dot;
    return nearest;
  }
};

// The result: when full, it makes room for as many candidates as the rest of the list holds at the
// density found so far, an eighth more, at least half as many again as it has. A list without
// candidates takes no memory, a large one is mostly sized once, early; room never reached is never
// touched.
class Candidates {
 public:
  explicit Candidates(std::size_t listSize) : listSize_(listSize) {}

  // Slots for up to `more` candidates, the first for the dot at `dot` or later, filled by Put.
  void Open(std::size_t more, std::size_t dot) {
    if (found_.capacity() - count_ < more) MakeRoom(more, dot);
    if (found_.size() < count_ + more) found_.resize(count_ + more);
  }

  // Writes the next slot, and keeps it when `keep`: without a branch, which is as good as random.
  void Put(const unsigned char* bytes, std::size_t start, std::size_t dot, bool keep) {
    found_[count_] = Candidate(bytes, start, dot);
    count_ += Bit(keep);
  }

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

// Whether the dot ends a taken entry: "STX" or "TXT" after it by the letter test (only a..z are
// upper-cased, so a byte passes for 'S' exactly when it equals 's' with bit 5 set), a terminator
// below 10, and the entry active or `includeHeld` (so with `includeHeld`, the extension test).
// Without a branch, since which extension or terminator stands is as good as random: the letters
// as a product (zero for one name or the other), the held rule as one bound on the terminator.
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

// Handles the dot at i, a taken entry's candidate going to `out`; returns where the scan goes on.
// The path start is looked for at every dot, matched or not, so the one branch left is on the outcome.
inline std::size_t TakeDot(const unsigned char* bytes, std::size_t size, std::size_t i, bool includeHeld,
                           PathStartSearch& pathStarts, Candidates& out) {
  if (size - i < 5) return size;  // no room for the letters and the terminator, nor for any later dot
  const std::size_t start = pathStarts.Before(bytes, i);
  if (IsTakenEntry(bytes, i, includeHeld) & (start != kNoStart)) {
    out.Open(1, i);
    out.Put(bytes, start, i, true);
  }
  return IsTakenEntry(bytes, i, true) ? i + 5 : i + 1;
}

// The scan of the dots in [from, to), stepping from dot to dot with memchr.
inline void ScanRange(std::span<const unsigned char> data, std::size_t from, std::size_t to, bool includeHeld,
                      PathStartSearch& pathStarts, Candidates& out) {
  const unsigned char* const bytes = data.data();
  for (std::size_t i = from; i < to;) {
    const void* dot = std::memchr(bytes + i, kDot, to - i);
    if (dot == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const unsigned char*>(dot) - bytes);
    i = TakeDot(bytes, data.size(), i, includeHeld, pathStarts, out);
  }
}

}  // namespace ravelko::scan
