// A list scanned in parts on several threads gives what one scan of the whole gives, wherever
// the cuts fall: inside an entry, between the two bytes of a mark, right after a dot.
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

// Every form, cut at `cuts`, against the literal loop, or for a list too large for it against
// the plain scan in one piece.
void ExpectSameInParts(std::span<const unsigned char> data, const std::vector<std::size_t>& cuts,
                       const std::string& what) {
  for (bool held : {false, true}) {
    const auto expected =
        data.size() <= 100000 ? testing::LiteralScan(data, held) : detail::ScanTodoListWithMemchr(data, held);
    for (const detail::ScanForm& form : detail::AvailableScanForms())
      ASSERT_EQ(detail::ScanTodoListInParts(data, held, form, cuts), expected)
          << form.name << ", " << what << (held ? ", held included" : "");
  }
}

struct CutCase {
  const char* name;
  std::string_view list;
  std::vector<std::size_t> cuts;
};

void PrintTo(const CutCase& c, std::ostream* os) {
  *os << c.name;
}

class CutTable : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTable, SameAsOneScan) {
  ExpectSameInParts(AsBytes(GetParam().list), GetParam().cuts, GetParam().name);
}

// clang-format off
const CutCase kCutCases[] = {
  // 'C:\A.TXT' 00 'REL.STX' 00: the second path starts in the part before.
  {"PathStartsInThePartBefore", "C:\\A.TXT\0REL.STX\0"sv, {11}},
  {"PathStartsTwoPartsBack", "C:\\A.TXT\0REL.STX\0MORE.TXT\0"sv, {11, 19}},
  {"CutBetweenTheTwoBackslashes", "x\\\\SRV\\A.STX\0"sv, {2}},
  {"CutRightAfterTheDriveLetter", "C:\\A.STX\0"sv, {1}},
  {"CutRightAfterTheDot", "C:\\A.STX\0B.TXT\0"sv, {5}},
  {"CutBeforeTheTerminator", "C:\\A.STX\0"sv, {8}},
  {"CutAtTheDot", "C:\\A.STX\0"sv, {4}},
  {"LeadByteBeforeAColonInThePartBefore", "C:\\\x81:\\A.STX\0"sv, {4}},
  {"NoStartBelowThePart", "A.TXT\0B.STX\0C:\\D.TXT\0"sv, {6, 12}},
  {"PartWithoutEntriesCarriesItsStart", "C:\\A\\\\x.y.z\0Q.TXT\0"sv, {7, 12}},
  {"HigherMarkAfterThePartsLastEntry", "C:\\A.TXT\0D:\0B.STX\0"sv, {10}},
  {"EveryByteAPart", "C:\\A.STX\0\\\\S\\B.TXT\x05Z.TXT\0"sv,
   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
  {"LongPathCutAcrossParts", "C:\\"
   "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123"
   "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123"
   "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123"
   ".TXT\0"sv, {100, 200, 250}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, CutTable, ::testing::ValuesIn(kCutCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Cuts anywhere, one to nine of them, some next to each other.
std::vector<std::size_t> RandomCuts(std::mt19937& rng, std::size_t size) {
  std::vector<std::size_t> cuts;
  if (size < 2) return cuts;
  const std::size_t count = 1 + rng() % 9;
  while (cuts.size() < count) {
    const std::size_t at = 1 + rng() % (size - 1);
    cuts.push_back(at);
    if (rng() % 4 == 0 && at + 1 < size) cuts.push_back(at + 1);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

class CutAnywhere : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(CutAnywhere, ListsDenseInWhatTheScanLooksAt) {
  static constexpr unsigned char kAlphabet[] = {'.', ':', '\\', 'S', 'T',  'X',  's',  't', 'x',
                                                0,   1,   5,    10,  0x81, 0xE0, 0xA0, 'C', 'A'};
  std::mt19937 rng(GetParam());
  for (int round = 0; round < 150; ++round) {
    std::vector<unsigned char> data(rng() % 700);
    for (auto& b : data) b = kAlphabet[rng() % sizeof kAlphabet];
    ExpectSameInParts(data, RandomCuts(rng, data.size()), "round " + std::to_string(round));
  }
}

TEST_P(CutAnywhere, MarksRareAndFarApart) {
  // Whole parts without a mark, or without an entry: the start below a part comes from several
  // parts back, or from above a part's last entry.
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
    ExpectSameInParts(AsBytes(list), RandomCuts(rng, list.size()), "round " + std::to_string(round));
  }
}

TEST_P(CutAnywhere, ABolvaneLikeListCutWhereTheScanCutsIt) {
  // Large enough to be cut as the scan cuts it on four threads; a stretch without marks over a
  // whole part makes the parts after it take their start from further below.
  testing::BolvaneLikeList builder(GetParam());
  builder.FillTo(std::size_t{9} << 20);
  std::vector<unsigned char> list = builder.bytes();
  const auto markFrom = list.begin() + (5 << 19);
  const auto markTo = list.begin() + (7 << 20);
  std::replace(markFrom, markTo, static_cast<unsigned char>(':'), static_cast<unsigned char>(';'));
  std::replace(markFrom, markTo, static_cast<unsigned char>('\\'), static_cast<unsigned char>('/'));
  const std::vector<std::size_t> cuts = detail::ScanCuts(list.size(), 4);
  ASSERT_GE(cuts.size(), 2u);
  ExpectSameInParts(list, cuts, "cut as on four threads");
  EXPECT_EQ(ScanTodoList(list, true), detail::ScanTodoListWithMemchr(list, true));
}

INSTANTIATE_TEST_SUITE_P(Seeds, CutAnywhere, ::testing::Values(1u, 2u, 3u));

struct CutsCase {
  const char* name;
  std::size_t size;
  unsigned threads;
  std::size_t parts;  // 1: not cut
};

void PrintTo(const CutsCase& c, std::ostream* os) {
  *os << c.name;
}

class CutsTable : public ::testing::TestWithParam<CutsCase> {};

TEST_P(CutsTable, PartsOnPageBoundariesInOrder) {
  const CutsCase& c = GetParam();
  const std::vector<std::size_t> cuts = detail::ScanCuts(c.size, c.threads);
  EXPECT_EQ(cuts.size() + 1, c.parts);
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    EXPECT_EQ(cuts[k] % 4096, 0u) << k;
    EXPECT_GT(cuts[k], k == 0 ? 0 : cuts[k - 1]) << k;
    EXPECT_LT(cuts[k], c.size) << k;
  }
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(Cases, CutsTable,
                         ::testing::Values(CutsCase{"Empty", 0, 8, 1}, CutsCase{"SmallList", 40 * 1024, 8, 1},
                                           CutsCase{"OneThread", 64 * kMiB, 1, 1},
                                           CutsCase{"UnknownThreads", 64 * kMiB, 0, 1},
                                           CutsCase{"JustTwoParts", 4 * kMiB, 8, 2},
                                           CutsCase{"TwoThreads", 64 * kMiB, 2, 4},
                                           CutsCase{"ManyThreadsUseFour", 64 * kMiB, 64, 8},
                                           CutsCase{"OddSize", 9 * kMiB + 123, 4, 4}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ravelko
