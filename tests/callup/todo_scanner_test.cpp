#include "callup/todo_scanner.h"

#include <gtest/gtest.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/callup/bolvane_like_list.h"
#include "tests/callup/literal_scan.h"
#include "tests/callup/scan_test_support.h"

namespace ravelko {

namespace {

using namespace std::string_view_literals;

using testing::AsBytes;

struct ScanCase {
  const char* name;
  std::string_view input;
  bool includeHeld;
  std::vector<TodoCandidate> expected;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.name;
}

// The candidates of ScanTodoListInParts, the parts joined, checking that each part's dots lie in it.
std::vector<TodoCandidate> InParts(std::span<const unsigned char> data, bool held, std::size_t partBytes) {
  std::vector<TodoCandidate> joined;
  std::size_t from = 0;
  ScanTodoListInParts(
      data, held,
      [&](std::span<const TodoCandidate> part) {
        for (const TodoCandidate& candidate : part) {
          EXPECT_GE(candidate.dotPosition, from);
          EXPECT_LT(candidate.dotPosition, from + partBytes);
        }
        joined.insert(joined.end(), part.begin(), part.end());
        from += partBytes;
      },
      partBytes);
  return joined;
}

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, FindsExactlyTheListedCandidates) {
  const ScanCase& c = GetParam();
  EXPECT_EQ(ScanTodoList(AsBytes(c.input), c.includeHeld), c.expected);
  EXPECT_EQ(testing::LiteralScan(AsBytes(c.input), c.includeHeld), c.expected) << "reference disagrees";
  for (std::size_t partBytes : {1u, 2u, 3u, 5u, 8u, 256u * 1024u})
    EXPECT_EQ(InParts(AsBytes(c.input), c.includeHeld, partBytes), c.expected) << "in parts of " << partBytes;
}

// clang-format off
const ScanCase kCases[] = {
  {"DrivePath", "C:\\MAIL\\A.STX\0"sv, false, {{"C:\\MAIL\\A.STX", 9}}},
  {"LowerCaseExtensionKeptAsIs", "c:\\x\\note.txt\0"sv, false, {{"c:\\x\\note.txt", 9}}},
  {"MixedCaseExtension", "C:\\X\\B.sTx\0"sv, false, {{"C:\\X\\B.sTx", 6}}},
  {"HeldSkippedByDefault", "C:\\A.TXT\x05"sv, false, {}},
  {"HeldTakenWhenIncluded", "C:\\A.TXT\x05"sv, true, {{"C:\\A.TXT", 4}}},
  {"TerminatorNineIsHeld", "C:\\A.TXT\x09"sv, true, {{"C:\\A.TXT", 4}}},
  {"TerminatorTenNeverMatches", "C:\\A.TXT\x0A"sv, true, {}},
  {"LargeTerminatorNeverMatches", "C:\\A.TXT\xFF"sv, true, {}},
  {"BadTerminatorGoesOnAtNextByte", "C:\\A.TXT\x0A" "C:\\B.STX\0"sv, false, {{"C:\\B.STX", 13}}},
  {"DotTooNearTheEnd", "C:\\A.TXT"sv, false, {}},
  {"DotWithThreeBytesAfter", "C:\\A.TX"sv, false, {}},
  {"DotAtTheVeryEnd", "C:\\A."sv, false, {}},
  {"NetworkPath", "\\\\SRV\\SHARE\\A.STX\0"sv, false, {{"\\\\SRV\\SHARE\\A.STX", 13}}},
  {"ColonAfterLeadByteIsNoDrive", "C:\\\x81:\\A.STX\0"sv, false, {{"C:\\\x81:\\A.STX", 7}}},
  {"TwoEntriesInOrder", "C:\\A.STX\0C:\\B.TXT\0"sv, false, {{"C:\\A.STX", 4}, {"C:\\B.TXT", 13}}},
  {"EntryWithoutColonRunsBackToTheLastDrive", "C:\\A.TXT\0REL.STX\0"sv, false,
   {{"C:\\A.TXT", 4}, {"C:\\A.TXT\0REL.STX"sv, 12}}},
  {"StxThenTxt", "C:\\X.STX.TXT\0"sv, false, {{"C:\\X.STX.TXT", 8}}},
  {"SamePathTwice", "C:\\A.STX\0C:\\A.STX\0"sv, false, {{"C:\\A.STX", 4}, {"C:\\A.STX", 13}}},
  {"Empty", ""sv, false, {}},
  {"TrailBackslashThenBackslash", "C:\\\x95\x5C\\A.TXT\0"sv, false, {{"\x5C\\A.TXT", 7}}},
  {"DoubledBackslashInsideDrivePath", "C:\\DIR\\\\A.TXT\0"sv, false, {{"\\\\A.TXT", 9}}},
  {"NoMarkAtTheStart", "A.TXT\0"sv, false, {}},
  {"NoMarkThenAnEntry", "A.TXT\0C:\\B.TXT\0"sv, false, {{"C:\\B.TXT", 10}}},
  {"DotAtIndexOne", "X.TXT\0"sv, true, {}},
  {"DotAtIndexZero", ".TXT\0"sv, true, {}},
  {"ShortestDrivePath", "C:.TXT\0"sv, false, {{"C:.TXT", 2}}},
  {"ColonAtIndexZeroIsNoDrive", ":.TXT\0"sv, false, {}},
  {"LeadByteBeforeTheOnlyColon", "\x81:\\A.TXT\0"sv, false, {}},
  {"ColonInTheExtensionRun", "C:A.STX\0"sv, false, {{"C:A.STX", 3}}},
  {"MatchSkipsItsTerminator", "C:\\A.TXT\0.TXT\0"sv, false, {{"C:\\A.TXT", 4}, {"C:\\A.TXT\0.TXT"sv, 9}}},
  {"HeldEntryNotTakenStillSkipsFive", "C:\\A.TXT\x01.TXT\0"sv, false, {{"C:\\A.TXT\x01.TXT", 9}}},
  {"FailedDotNotSkipped", "C:\\A..TXT\0"sv, false, {{"C:\\A..TXT", 5}}},
  {"StxTestFailsLateThenTxt", "C:\\A.STT\0C:\\B.TXT\0"sv, false, {{"C:\\B.TXT", 13}}},
  {"TerminatorIsNotPartOfThePath", "C:\\A.STX\x03"sv, true, {{"C:\\A.STX", 4}}},
  {"TripleBackslashStopsAtTheNearestPair", "\\\\\\A.TXT\0"sv, false, {{"\\\\A.TXT", 4}}},
  {"ColonNearerThanDoubledBackslash", "\\\\S\\C:\\A.TXT\0"sv, false, {{"C:\\A.TXT", 8}}},
  {"DoubledBackslashNearerThanColon", "C:\\\\\\S\\A.TXT\0"sv, false, {{"\\\\S\\A.TXT", 8}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, ScanTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ScanTodoList, LongPathIsCutAt255Bytes) {
  std::string path = "C:\\" + std::string(300, 'A') + ".TXT";
  std::string list = path + '\0';
  const auto found = ScanTodoList(AsBytes(list), false);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, path.substr(0, 255));
  EXPECT_EQ(found[0].dotPosition, 303u);
}

TEST(ScanTodoList, MarkFarBackAcrossManyBytes) {
  // The backward search passes over zero bytes and line breaks however far back the mark stands.
  std::string list = "C:";
  for (int k = 0; k < 1000; ++k) list += (k % 3 == 0) ? '\n' : (k % 3 == 1) ? '\0' : 'x';
  list += ".STX";
  list += '\0';
  const auto found = ScanTodoList(AsBytes(list), false);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, list.substr(0, 255));
}

TEST(ScanTodoList, MarkAtEveryDistanceFromTheDot) {
  // Every distance of the drive colon and of a doubled backslash from the dot, with a lead byte
  // and a trail backslash before the mark.
  for (std::size_t distance = 1; distance < 40; ++distance) {
    for (const std::string_view mark : {"C:"sv, "\\\\"sv, "\x81:"sv}) {
      std::string list = "\x81\x5C" + std::string(mark) + std::string(distance, 'q') + ".TXT";
      list += '\0';
      EXPECT_EQ(ScanTodoList(AsBytes(list), false), testing::LiteralScan(AsBytes(list), false))
          << "distance " << distance << " mark " << mark;
    }
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAVELKO_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RAVELKO_TEST_UNDER_ASAN 1
#endif

#if defined(__linux__) && !defined(RAVELKO_TEST_UNDER_ASAN)
TEST(ScanTodoList, MakesNoSystemCallOfItsOwn) {
  // In a child that the kernel then lets make no system call but read, write and exit: a scan that
  // asked the system anything (the processor count, a file under /sys) would be killed. The
  // allocator gets its memory in the first scan, before the door closes. (Skipped
  // under AddressSanitizer, whose allocator calls the system itself.)
  const std::string list =
      std::string("C:\\A.STX\0", 9) + std::string(5000, 'x') + std::string("D:\\B.TXT\0", 9);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool warm = ScanTodoList(AsBytes(list), false).size() == 2;
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0) syscall(SYS_exit, 3);
    const bool same = ScanTodoList(AsBytes(list), false).size() == 2;
    syscall(SYS_exit, warm && same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status)
                                    << ": the scan made a system call";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// Differential: the scanner agrees with the literal loop on random and Bolvane-like data.
class Differential : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Differential, RandomBytesFromASmallAlphabet) {
  // An alphabet dense in the bytes the scan looks at, so that every rule is hit often.
  static constexpr unsigned char kAlphabet[] = {'.', ':', '\\', 'S',  'T',  'X',  's',  't',  'x',  0,   1,
                                                5,   9,   10,   0x81, 0x9F, 0xE0, 0xFC, 0x80, 0xA0, 'C', 'A'};
  std::mt19937 rng(GetParam());
  for (int round = 0; round < 200; ++round) {
    std::vector<unsigned char> data(rng() % 600);
    for (auto& b : data) b = kAlphabet[rng() % sizeof kAlphabet];
    for (bool held : {false, true}) {
      const auto expected = testing::LiteralScan(data, held);
      ASSERT_EQ(ScanTodoList(data, held), expected) << "round " << round;
      const std::size_t partBytes = 1 + rng() % 40;
      ASSERT_EQ(InParts(data, held, partBytes), expected) << "round " << round << ", parts of " << partBytes;
    }
  }
}

TEST_P(Differential, MarksFarApart) {
  // Entries without a mark of their own, with a drive colon or a doubled backslash only now and
  // then: most searches end where an earlier one began and take its answer, some run past the
  // 255-byte cut, and the first entries have no mark at all.
  static constexpr std::string_view kEntries[] = {"NOTE.TXT\0"sv,    "A.stx\x03"sv, "B.TXT\x0A"sv,
                                                  "\x81:.TXT\0"sv,   "..STX\0"sv,   "x\\y.txt\0"sv,
                                                  "\x95\x5C.STX\0"sv};
  static constexpr std::string_view kMarks[] = {"C:"sv, "\\\\"sv, "\x95\x5C\\"sv};
  std::mt19937 rng(GetParam());
  for (int round = 0; round < 50; ++round) {
    std::string list;
    while (list.size() < 4000) {
      if (rng() % 40 == 0) list += kMarks[rng() % std::size(kMarks)];
      list += kEntries[rng() % std::size(kEntries)];
    }
    for (bool held : {false, true}) {
      const auto expected = testing::LiteralScan(AsBytes(list), held);
      ASSERT_EQ(ScanTodoList(AsBytes(list), held), expected) << "round " << round;
    }
  }
}

TEST_P(Differential, ManyStretchesOfDenseAndSparseMarks) {
  // Lists of several kilobytes in which entries and marks come at densities that change from list
  // to list: runs of blocks that each hold several entries, lone entries whose path starts stand
  // close by or thousands of bytes back, past other entries, and stretches without any mark.
  static constexpr std::string_view kMarks[] = {"C:"sv, "\\"sv, "\x81:"sv, "\x95\x5C\\"sv};
  static constexpr std::string_view kEntries[] = {".TXT\0"sv, ".stx\x03"sv, ".Txt\x0A"sv,
                                                  ".STX\0"sv, ".sT"sv,      ".TXT.TXT\0"sv};
  std::mt19937 rng(GetParam());
  for (std::size_t round = 0; round < 24; ++round) {
    const unsigned markEvery = std::array{2u, 30u, 600u, 100000u}[round % 4];
    const unsigned entryEvery = std::array{2u, 40u, 300u}[(round / 4) % 3];
    const std::size_t size = 6000 + rng() % 14000;
    std::string list;
    while (list.size() < size) {
      if (rng() % markEvery == 0) list += kMarks[rng() % std::size(kMarks)];
      if (rng() % entryEvery == 0) list += kEntries[rng() % std::size(kEntries)];
      list += static_cast<char>('A' + rng() % 26);
    }
    for (bool held : {false, true}) {
      const auto expected = testing::LiteralScan(AsBytes(list), held);
      ASSERT_EQ(ScanTodoList(AsBytes(list), held), expected) << "round " << round;
    }
  }
}

TEST_P(Differential, UniformRandomBytes) {
  std::mt19937 rng(GetParam());
  std::vector<unsigned char> data(1 << 16);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  for (bool held : {false, true}) {
    const auto expected = testing::LiteralScan(data, held);
    EXPECT_EQ(ScanTodoList(data, held), expected);
  }
}

TEST_P(Differential, BolvaneLikeLists) {
  testing::BolvaneLikeList list(GetParam());
  list.FillTo(1 << 18);
  for (bool held : {false, true}) {
    const auto fast = ScanTodoList(list.bytes(), held);
    EXPECT_EQ(fast, testing::LiteralScan(list.bytes(), held));
    EXPECT_GT(fast.size(), 100u);  // the fixture does hold entries
  }
}

TEST_P(Differential, AtEveryPlaceInMemory) {
  // The list at each offset from a 64-byte boundary, and cut at several lengths: memchr reads
  // the bytes before an aligned block and after the last one apart from the blocks.
  testing::BolvaneLikeList list(GetParam());
  list.FillTo(3000);
  const std::vector<unsigned char>& bytes = list.bytes();
  std::vector<unsigned char> memory(bytes.size() + 128);
  for (std::size_t offset = 0; offset < 64; ++offset) {
    std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<std::ptrdiff_t>(offset));
    for (std::size_t length : {std::size_t{0}, std::size_t{70}, std::size_t{200}, bytes.size()}) {
      const std::span<const unsigned char> placed(memory.data() + offset, length);
      const auto expected = testing::LiteralScan(placed, true);
      ASSERT_EQ(ScanTodoList(placed, true), expected) << "offset " << offset << " length " << length;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, ::testing::Values(1u, 2u, 3u, 20240601u));

}  // namespace
}  // namespace ravelko
