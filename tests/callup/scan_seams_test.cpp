// The scan gives the literal loop's result wherever the list lies in memory: memchr reads aligned
// blocks, and the scan carries the nearest path start from one dot to the next. Each list is placed
// so that a 64-byte boundary falls at each of the listed places: inside an entry, between the two
// bytes of a mark, right after a dot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "callup/todo_scanner.h"
#include "tests/callup/bolvane_like_list.h"
#include "tests/callup/literal_scan.h"
#include "tests/callup/scan_test_support.h"

namespace ravelko {

namespace {

using namespace std::string_view_literals;

using testing::AsBytes;
using testing::PlacedList;

// Filler around a list, so that it holds whole blocks after each seam and a seam can fall between
// two blocks rather than in the bytes before the first: no dot, no mark, and no terminator for a
// dot near the list's end.
constexpr std::size_t kFillerBefore = 64;
constexpr std::size_t kFillerAfter = 160;

// The scan, with a 64-byte boundary at each of `seams` in turn, against the literal loop, or for a
// list too large for that loop against the scan of the list where it lies. Each seam is tried
// twice: as the first block's start and as the start of a block after another.
void ExpectSameAtSeams(std::span<const unsigned char> data, const std::vector<std::size_t>& seams,
                       const std::string& what) {
  std::vector<unsigned char> padded(kFillerBefore + data.size() + kFillerAfter,
                                    static_cast<unsigned char>('x'));
  std::copy(data.begin(), data.end(), padded.begin() + kFillerBefore);
  const bool small = data.size() <= 100000;
  for (bool held : {false, true}) {
    const auto expected = small ? testing::LiteralScan(padded, held) : ScanTodoList(padded, held);
    if (small) {
      std::vector<TodoCandidate> unpadded = testing::LiteralScan(data, held);
      for (TodoCandidate& c : unpadded) c.dotPosition += kFillerBefore;
      ASSERT_EQ(unpadded, expected) << what << ": the filler counts";
    }
    for (const std::size_t seam : seams) {
      for (const std::size_t at : {seam, seam + kFillerBefore}) {
        const PlacedList placed(padded, at);
        ASSERT_EQ(ScanTodoList(placed.bytes(), held), expected)
            << what << ", boundary at " << at << (held ? ", held included" : "");
      }
    }
  }
}

struct SeamCase {
  const char* name;
  std::string_view list;
  std::vector<std::size_t> seams;
};

void PrintTo(const SeamCase& c, std::ostream* os) {
  *os << c.name;
}

class SeamTable : public ::testing::TestWithParam<SeamCase> {};

TEST_P(SeamTable, SameAsTheLiteralLoop) {
  ExpectSameAtSeams(AsBytes(GetParam().list), GetParam().seams, GetParam().name);
}

// clang-format off
const SeamCase kSeamCases[] = {
  // 'C:\A.TXT' 00 'REL.STX' 00: the second path starts in the block before.
  {"PathStartsInTheBlockBefore", "C:\\A.TXT\0REL.STX\0"sv, {11}},
  {"PathStartsTwoSeamsBack", "C:\\A.TXT\0REL.STX\0MORE.TXT\0"sv, {11, 19}},
  {"SeamBetweenTheTwoBackslashes", "x\\\\SRV\\A.STX\0"sv, {2}},
  {"SeamRightAfterTheDriveLetter", "C:\\A.STX\0"sv, {1}},
  {"SeamRightAfterTheDot", "C:\\A.STX\0B.TXT\0"sv, {5}},
  {"SeamBeforeTheTerminator", "C:\\A.STX\0"sv, {8}},
  {"SeamAtTheDot", "C:\\A.STX\0"sv, {4}},
  {"LeadByteBeforeAColonInTheBlockBefore", "C:\\\x81:\\A.STX\0"sv, {4}},
  {"NoStartBelowTheBlock", "A.TXT\0B.STX\0C:\\D.TXT\0"sv, {6, 12}},
  {"BlockWithoutEntriesCarriesItsStart", "C:\\A\\\\x.y.z\0Q.TXT\0"sv, {7, 12}},
  {"HigherMarkAfterTheBlocksLastEntry", "C:\\A.TXT\0D:\0B.STX\0"sv, {10}},
  {"EveryByteASeam", "C:\\A.STX\0\\\\S\\B.TXT\x05Z.TXT\0"sv,
   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
  {"LongPathAcrossSeams", "C:\\"
   "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123"
   "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123"
   "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123"
   ".TXT\0"sv, {100, 200, 250}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SeamTable, ::testing::ValuesIn(kSeamCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Seams anywhere, one to nine of them, some next to each other.
std::vector<std::size_t> RandomSeams(std::mt19937& rng, std::size_t size) {
  std::vector<std::size_t> seams;
  if (size < 2) return seams;
  const std::size_t count = 1 + rng() % 9;
  while (seams.size() < count) {
    const std::size_t at = 1 + rng() % (size - 1);
    seams.push_back(at);
    if (rng() % 4 == 0 && at + 1 < size) seams.push_back(at + 1);
  }
  std::sort(seams.begin(), seams.end());
  seams.erase(std::unique(seams.begin(), seams.end()), seams.end());
  return seams;
}

class SeamsAnywhere : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SeamsAnywhere, ListsDenseInWhatTheScanLooksAt) {
  static constexpr unsigned char kAlphabet[] = {'.', ':', '\\', 'S', 'T',  'X',  's',  't', 'x',
                                                0,   1,   5,    10,  0x81, 0xE0, 0xA0, 'C', 'A'};
  std::mt19937 rng(GetParam());
  for (int round = 0; round < 150; ++round) {
    std::vector<unsigned char> data(rng() % 700);
    for (auto& b : data) b = kAlphabet[rng() % sizeof kAlphabet];
    ExpectSameAtSeams(data, RandomSeams(rng, data.size()), "round " + std::to_string(round));
  }
}

TEST_P(SeamsAnywhere, MarksRareAndFarApart) {
  // Whole blocks without a mark, or without an entry: the start below a block comes from several
  // blocks back, or from above a block's last entry.
  static constexpr std::string_view kEntries[] = {"NOTE.TXT\0"sv, "A.stx\x03"sv, "B.TXT\x0A"sv,
                                                  "x.y.TXT\0"sv};
  static constexpr std::string_view kMarks[] = {"C:"sv, "\\\\"sv, "\x81:"sv};
  std::mt19937 rng(GetParam());
  for (std::size_t round = 0; round < 60; ++round) {
    const unsigned markEvery = std::array{3u, 40u, 400u}[round % 3];
    const unsigned entryEvery = std::array{1u, 20u}[(round / 3) % 2];
    std::string list;
    const std::size_t size = 500 + rng() % 6000;
    while (list.size() < size) {
      if (rng() % markEvery == 0) list += kMarks[rng() % std::size(kMarks)];
      if (rng() % entryEvery == 0) list += kEntries[rng() % std::size(kEntries)];
      list += static_cast<char>('a' + rng() % 26);
    }
    ExpectSameAtSeams(AsBytes(list), RandomSeams(rng, list.size()), "round " + std::to_string(round));
  }
}

TEST_P(SeamsAnywhere, ABolvaneLikeListWithMegabytesWithoutMarks) {
  // Large, and without a mark from 2.5 to 7 MiB: the entries there take their start from the
  // last mark below it, megabytes back.
  testing::BolvaneLikeList builder(GetParam());
  builder.FillTo(std::size_t{9} << 20);
  std::vector<unsigned char> list = builder.bytes();
  const auto markFrom = list.begin() + (5 << 19);
  const auto markTo = list.begin() + (7 << 20);
  std::replace(markFrom, markTo, static_cast<unsigned char>(':'), static_cast<unsigned char>(';'));
  std::replace(markFrom, markTo, static_cast<unsigned char>('\\'), static_cast<unsigned char>('/'));
  ExpectSameAtSeams(list, {0, 1, list.size() / 4}, "megabytes without marks");
  // The last mark below the stretch, found as the literal loop finds it.
  const auto at = [&](long k) { return list[static_cast<std::size_t>(k)]; };
  long last = markFrom - list.begin() - 2;
  while (last >= 0 && !((at(last + 1) == ':' && !testing::LiteralIsLead(at(last))) ||
                        (at(last) == '\\' && at(last + 1) == '\\')))
    --last;
  ASSERT_GE(last, 0);
  std::size_t inTheStretch = 0;
  for (const TodoCandidate& c : ScanTodoList(list, true)) {
    if (c.dotPosition < static_cast<std::size_t>(markFrom - list.begin()) ||
        c.dotPosition >= static_cast<std::size_t>(markTo - list.begin()))
      continue;
    ++inTheStretch;
    ASSERT_EQ(c.path.data(), reinterpret_cast<const char*>(&list[static_cast<std::size_t>(last)]))
        << "dot at " << c.dotPosition;
    ASSERT_EQ(c.path.size(), std::min<std::size_t>(c.dotPosition + 4 - static_cast<std::size_t>(last), 255));
  }
  EXPECT_GT(inTheStretch, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeamsAnywhere, ::testing::Values(1u, 2u, 3u));

struct SizeCase {
  const char* name;
  std::size_t size;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class SizeTable : public ::testing::TestWithParam<SizeCase> {};

// Bolvane-like lists from empty to many megabytes: the scan gives the literal loop's result.
TEST_P(SizeTable, SameAsTheLiteralLoop) {
  testing::BolvaneLikeList builder(7);
  builder.FillTo(GetParam().size);
  std::vector<unsigned char> list = builder.bytes();
  list.resize(GetParam().size);
  EXPECT_EQ(ScanTodoList(list, true), testing::LiteralScan(list, true));
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(Cases, SizeTable,
                         ::testing::Values(SizeCase{"Empty", 0}, SizeCase{"CallUpSize", 40 * 1024},
                                           SizeCase{"FourMiB", 4 * kMiB},
                                           SizeCase{"OddSize", 9 * kMiB + 123}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ravelko
