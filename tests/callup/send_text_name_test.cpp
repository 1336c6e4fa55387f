/*
 * Checks that NameToStart ends a candidate path at its first zero byte and gives a name back only
 * if the rest ends in .STX or .TXT, in either ASCII letter case. Each table row runs as a test of
 * its own. The returned view is copied into a string before it is compared, and nullopt stands for
 * a refused path.
 */
#include "callup/send_text_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ravelko {
namespace {

using namespace std::string_literals;

struct NameCase {
  const char* name;
  // A std::string rather than a char pointer, since some rows hold zero bytes that the s suffix
  // keeps.
  std::string candidatePath;
  std::optional<std::string> expected;
};

class NameToStartTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameToStartTable, CutsAtZeroAndKeepsOnlySendTextNames) {
  const NameCase& c = GetParam();
  const std::optional<std::string_view> name = NameToStart(c.candidatePath);
  EXPECT_EQ(name ? std::optional<std::string>(std::string(*name)) : std::nullopt, c.expected);
}

// CutAt255Bytes is 3 + 248 + 4 = 255 bytes long and ends in the dot, as a path cut there would.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameToStartTable,
    ::testing::Values(
        NameCase{"Stx", "C:\\MAIL\\A.STX", "C:\\MAIL\\A.STX"},
        NameCase{"Txt", "C:\\MAIL\\A.TXT", "C:\\MAIL\\A.TXT"},
        NameCase{"LetterCaseIgnored", "c:\\x\\note.tXt", "c:\\x\\note.tXt"},
        NameCase{"CutStillEndingInAnExtension", "C:\\A.TXT\0REL.STX"s, "C:\\A.TXT"},
        NameCase{"CutToANameWithoutExtension", "C:\\MA\0IL\\A.STX"s, std::nullopt},
        NameCase{"CutAt255Bytes", "C:\\" + std::string(248, 'P') + "XYZ.", std::nullopt},
        NameCase{"CutRightAfterTheDot", "C:\\A.\0STX"s, std::nullopt},
        NameCase{"CutToNothing", "\0C:\\A.STX"s, std::nullopt},
        NameCase{"OtherExtension", "C:\\A.DOC", std::nullopt},
        NameCase{"LettersWithoutDot", "C:\\ASTX", std::nullopt}, NameCase{"ExtensionAlone", ".STX", ".STX"},
        // Only ASCII letters fold: a byte that upper-cases to 'S' in no other way does not match.
        NameCase{"NonAsciiLetter", "C:\\A.\xD3TX", std::nullopt},
        NameCase{"DoubleByteNameBeforeTheDot", "C:\\\x95\x5C.TXT", "C:\\\x95\x5C.TXT"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ravelko
