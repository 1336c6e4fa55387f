/*
 * Reads and changes INI text held in memory as bytes; no file is opened. One table gives the value
 * found for a section and key, another the whole text expected after one key is set. The later
 * tests join both sides: a value that SetProfileString writes, in quotes where needed, must come
 * back from ReadProfileStringFrom as itself. The name checks serve the same round trip, as a name
 * that reads back differently could never be found again. Double-byte characters run through all
 * of it, since their second byte may have the value of ']' or of a letter.
 */
#include "text/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ravelko {
namespace {

using namespace std::string_literals;

// --- Reading ----------------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  // A row whose text holds a zero byte needs the s suffix: a std::string made from a plain literal
  // stops at the first zero.
  std::string content;
  std::string section;
  // Compared as given, with ASCII letter case ignored. Blanks are trimmed from the file's side
  // only, so asking for " K" does not find "K=1".
  std::string key;
  // nullopt means that no such key was found; an empty string means that the key is there with
  // nothing after its '='.
  std::optional<std::string> expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

// The first section with the name settles the search: in "[S]\nA=1\n[S]\nK=2\n" key K is missing,
// although a second [S] has it. Within the section the first line with the key wins.
TEST_P(ProfileRead, GivesTheValueTheRulesSay) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(ReadProfileStringFrom(c.content, c.section, c.key), c.expected);
}

// Longer than the 255 bytes a value may have, so that the cut shows.
const std::string kLong300(300, 'v');

// A value is trimmed first and then loses at most one pair of matching quotes, so blanks inside
// the quotes survive: K=" a b " gives a value with a blank at each end. The bytes 0x0B, 0x0C and
// 0x1A are trimmed like blanks, but the double-byte space 0x81 0x40 is text. A UTF-8 mark is
// skipped once, at the very start; a second one hides the section header behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(
        ReadCase{"Plain", "[Ravelko]\r\nEditor=vi\r\n", "Ravelko", "Editor", "vi"},
        ReadCase{"SectionAndKeyCaseIgnored", "[RAVELKO]\r\neditor=vi\r\n", "ravelko", "EDITOR", "vi"},
        ReadCase{"BlanksAndTabsTrimmed", " [ Ravelko ] \r\n\t Editor \t=  vi x \t\r\n", "Ravelko", "Editor",
                 "vi x"},
        ReadCase{"DoubleQuotesRemoved", "[S]\nK=\" a b \"\n", "S", "K", " a b "},
        ReadCase{"SingleQuotesRemoved", "[S]\nK='x'\n", "S", "K", "x"},
        ReadCase{"OnlyOnePairOfQuotes", "[S]\nK=''x''\n", "S", "K", "'x'"},
        ReadCase{"UnmatchedQuotesKept", "[S]\nK=\"x'\n", "S", "K", "\"x'"},
        ReadCase{"LoneQuoteKept", "[S]\nK=\"\n", "S", "K", "\""},
        ReadCase{"SemicolonIsPartOfValue", "[S]\nK=a ; not a comment\n", "S", "K", "a ; not a comment"},
        ReadCase{"EmptyValuePresent", "[S]\r\nK=\r\n", "S", "K", ""},
        ReadCase{"KeyMissing", "[S]\r\nA=1\r\n", "S", "K", std::nullopt},
        ReadCase{"SectionMissing", "[T]\r\nK=1\r\n", "S", "K", std::nullopt},
        ReadCase{"EmptyContent", "", "S", "K", std::nullopt},
        ReadCase{"KeyInOtherSection", "[T]\r\nK=1\r\n[S]\r\nA=2\r\n", "S", "K", std::nullopt},
        ReadCase{"FirstDuplicateKeyWins", "[S]\nK=1\nK=2\n", "S", "K", "1"},
        ReadCase{"FirstDuplicateSectionWins", "[S]\nA=1\n[S]\nK=2\n", "S", "K", std::nullopt},
        ReadCase{"FirstDuplicateSectionValue", "[S]\nK=1\n[T]\n[s]\nK=2\n", "S", "K", "1"},
        ReadCase{"KeyBeforeAnySectionBelongsToNone", "K=0\n[S]\nA=1\n", "S", "K", std::nullopt},
        ReadCase{"CommentLineIsNoKey", "[S]\n;K=1\n", "S", "K", std::nullopt},
        ReadCase{"IndentedCommentIsNoKey", "[S]\n  ;K=1\n", "S", "K", std::nullopt},
        ReadCase{"LineWithoutEqualsIsNoKey", "[S]\nK\nK 1\n", "S", "K", std::nullopt},
        ReadCase{"LineWithoutEqualsSkipped", "[S]\ngarbage line\nK=1\n", "S", "K", "1"},
        ReadCase{"SecondEqualsIsPartOfValue", "[S]\nK=a=b\n", "S", "K", "a=b"},
        ReadCase{"LfAlone", "[S]\nA=1\nK=2\n", "S", "K", "2"},
        ReadCase{"CrAlone", "[S]\rA=1\rK=2\r", "S", "K", "2"},
        ReadCase{"MixedTerminators", "[S]\r\nA=1\rK=2\n", "S", "K", "2"},
        ReadCase{"LastLineUnended", "[S]\r\nK=2", "S", "K", "2"},
        ReadCase{"SectionWithoutBracketEndIsNone", "[S\nK=1\n", "S", "K", std::nullopt},
        ReadCase{"SectionWithoutBracketEndDoesNotEndTheOneBefore", "[S]\n[T\nK=1\n", "S", "K", "1"},
        ReadCase{"Utf8MarkBeforeTheFirstSection", "\xEF\xBB\xBF[S]\r\nK=12\r\n", "S", "K", "12"},
        ReadCase{"Utf8MarkOnALineOfItsOwn", "\xEF\xBB\xBF\r\n[S]\r\nK=12\r\n", "S", "K", "12"},
        ReadCase{"SecondUtf8MarkIsText", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nK=12\r\n", "S", "K", std::nullopt},
        ReadCase{"EndOfFileMarkTrimmed", "[S]\r\nK=12\x1a\r\n", "S", "K", "12"},
        ReadCase{"EndOfFileMarkAloneIsEmpty", "[S]\r\nK=\x1a\r\n", "S", "K", ""},
        ReadCase{"EndOfFileMarkInsideKept",
                 "[S]\r\nK=1\x1a"
                 "2\r\n",
                 "S", "K",
                 "1\x1a"
                 "2"},
        ReadCase{"ControlBlanksTrimmed", "\x0b[\x1aS\x1a]\r\n\x0bK\x0c=\x0b 12 \x0c\r\r\n", "S", "K", "12"},
        ReadCase{"IdeographicSpaceKept", "[S]\r\nK=\x81\x40\r\n", "S", "K", "\x81\x40"},
        ReadCase{"EndOfFileMarkInsideANameCounts", "[S]\r\nK\x1aK=1\r\n", "S", "KK", std::nullopt},
        ReadCase{"TextAfterBracketIgnored", "[S] trailing\nK=1\n", "S", "K", "1"},
        ReadCase{"ValueCutAt255", "[S]\nK=" + kLong300 + "\n", "S", "K", std::string(255, 'v')},
        ReadCase{"ZeroByteEndsValue", "[S]\nK=vi\0rest\n"s, "S", "K", "vi"},
        ReadCase{"ZeroByteElsewhereHarmless", "[S]\nA=\0\0\nK=1\n"s, "S", "K", "1"},
        ReadCase{"BinaryGarbageAround", "\xff\xfe\x01[\x80\n[S]\n\x81=\x9f\nK=\x95\x5c\n\x1a"s, "S", "K",
                 "\x95\x5c"},
        ReadCase{"DoubleByteSectionName", "[\x95\x5c]\nK=1\n", "\x95\x5c", "K", "1"},
        // 0x5D (']') as a second byte does not end the section name.
        ReadCase{"SecondByteBracket", "[\x83\x5d]\nK=1\n", "\x83\x5d", "K", "1"},
        // A second byte that is an ASCII letter keeps its case.
        ReadCase{"SecondByteLetterCaseKept", "[S]\n\x83\x61=1\n", "S", "\x83\x41", std::nullopt},
        ReadCase{"RequestedNameNotTrimmed", "[S]\nK=1\n", "S", " K", std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

// The cut at 255 bytes applies to the value handed back, not to the scan: the 10000 bytes of A are
// passed over whole, and K on the next line is still found.
TEST(ProfileRead, VeryLongLineDoesNotDisturbOtherKeys) {
  std::string content = "[S]\r\nA=" + std::string(10000, 'x') + "\r\nK=1\r\n";
  EXPECT_EQ(ReadProfileStringFrom(content, "S", "K"), "1");
  EXPECT_EQ(ReadProfileStringFrom(content, "S", "A"), std::string(255, 'x'));
}

// --- Setting one key --------------------------------------------------------------------------

struct SetCase {
  const char* name;
  std::string before;
  std::string section;
  std::string key;
  // Ends at its first line break or zero byte when written. The value "a\r\n[X]\r\nY=1" therefore
  // stores only "a" and cannot bring a section of its own into the file.
  std::string value;
  // The whole text is compared, so a changed blank, line ending or byte elsewhere fails the row.
  std::string after;
};

class ProfileSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(ProfileSet, ChangesOnlyWhatItMust) {
  const SetCase& c = GetParam();
  // In an existing line only the value is exchanged, together with the blanks or end-of-file mark
  // behind it: "  k = old \n" becomes "  k = v\n", keeping the indent, the spelling of the key and
  // the line ending.
  std::string after = SetProfileString(c.before, c.section, c.key, c.value);
  EXPECT_EQ(after, c.after);
  // Setting the same value again changes nothing more.
  EXPECT_EQ(SetProfileString(after, c.section, c.key, c.value), after);
}

// A new key goes below the last line of its section that is not blank, comments included, so the
// blank lines before the next section stay there. Added lines end in CR LF even among LF lines,
// and an unended last line is ended first. A new section goes to the end with one blank line
// before it, unless the text is empty or already ends in a blank line. An invalid section or key
// name leaves the text as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSet,
    ::testing::Values(
        SetCase{"EmptyFile", "", "Ravelko", "FontSize", "11", "[Ravelko]\r\nFontSize=11\r\n"},
        SetCase{"ReplaceValueOnly", "[S]\r\nA=1\r\nK=old\r\nB=2\r\n", "S", "K", "new",
                "[S]\r\nA=1\r\nK=new\r\nB=2\r\n"},
        SetCase{"KeepsSpellingAndTerminator", "[s]\n  k = old \n", "S", "K", "v", "[s]\n  k = v\n"},
        SetCase{"BlankOnlyValue", "[S]\nK=  \n", "S", "K", "v", "[S]\nK=  v\n"},
        SetCase{"ValueWithOwnBlanksGoesInQuotes", "[S]\nK = a\n", "S", "K", " b ", "[S]\nK = \" b \"\n"},
        SetCase{"EmptyOverSpacedValue", "[S]\nK = a b \n", "S", "K", "", "[S]\nK = \n"},
        SetCase{"KeepsCrTerminator", "[S]\rK=1\rZ=9\r", "S", "K", "2", "[S]\rK=2\rZ=9\r"},
        SetCase{"ReplaceLastUnendedLine", "[S]\r\nK=1", "S", "K", "22", "[S]\r\nK=22"},
        SetCase{"EmptyValue", "[S]\r\nK=1\r\n", "S", "K", "", "[S]\r\nK=\r\n"},
        SetCase{"FirstDuplicateKeyChanged", "[S]\nK=1\nK=2\n", "S", "K", "3", "[S]\nK=3\nK=2\n"},
        SetCase{"FirstDuplicateSectionChanged", "[S]\nA=1\n\n[S]\nK=2\n", "S", "K", "3",
                "[S]\nA=1\nK=3\r\n\n[S]\nK=2\n"},
        SetCase{"NewKeyAfterLastNonBlankLine", "[S]\r\nA=1\r\n\r\n\r\n[T]\r\nB=2\r\n", "S", "K", "v",
                "[S]\r\nA=1\r\nK=v\r\n\r\n\r\n[T]\r\nB=2\r\n"},
        SetCase{"NewKeyAfterCommentOfSection", "[S]\r\nA=1\r\n; note\r\n", "S", "K", "v",
                "[S]\r\nA=1\r\n; note\r\nK=v\r\n"},
        SetCase{"NewKeyInEmptySection", "[S]\r\n[T]\r\n", "S", "K", "v", "[S]\r\nK=v\r\n[T]\r\n"},
        SetCase{"NewKeyAfterUnendedLastLine", "[S]\r\nA=1", "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n"},
        SetCase{"NewKeyInSectionWithLfLines", "[S]\nA=1\n", "S", "K", "v", "[S]\nA=1\nK=v\r\n"},
        SetCase{"NewSectionAtEnd", "; top\r\n[T]\r\nB=2\r\n", "S", "K", "v",
                "; top\r\n[T]\r\nB=2\r\n\r\n[S]\r\nK=v\r\n"},
        SetCase{"NewSectionAfterUnendedLine", "[T]\nB=2", "S", "K", "v", "[T]\nB=2\r\n\r\n[S]\r\nK=v\r\n"},
        SetCase{"NewSectionAfterBlankLine", "[T]\r\nB=2\r\n\r\n", "S", "K", "v",
                "[T]\r\nB=2\r\n\r\n[S]\r\nK=v\r\n"},
        SetCase{"KeyBeforeAnySectionIgnored", "K=0\r\n", "S", "K", "v", "K=0\r\n\r\n[S]\r\nK=v\r\n"},
        SetCase{"CommentedKeyIgnored", "[S]\r\n;K=0\r\n", "S", "K", "v", "[S]\r\n;K=0\r\nK=v\r\n"},
        SetCase{"ValueCutAtLineBreak", "", "S", "K", "a\r\n[X]\r\nY=1", "[S]\r\nK=a\r\n"},
        SetCase{"ValueCutAtZeroByte", "", "S", "K", "a\0b"s, "[S]\r\nK=a\r\n"},
        SetCase{"BinaryBytesKeptAround", "\x00\xff\n[S]\nK=1\n\x1a"s, "S", "K", "\x95\x5c",
                "\x00\xff\n[S]\nK=\x95\x5c\n\x1a"s},
        SetCase{"Utf8MarkedFileKeepsItsSection", "\xEF\xBB\xBF[S]\r\nK=1\r\n", "S", "K", "2",
                "\xEF\xBB\xBF[S]\r\nK=2\r\n"},
        SetCase{"Utf8MarkedFileGetsItsNewKeyInTheSection", "\xEF\xBB\xBF[S]\r\nA=1\r\n", "S", "K", "2",
                "\xEF\xBB\xBF[S]\r\nA=1\r\nK=2\r\n"},
        SetCase{"EndOfFileMarkAfterAValueGoes", "[S]\r\nK=12\x1a\r\n", "S", "K", "11", "[S]\r\nK=11\r\n"},
        SetCase{"ValueEndingInAnEndOfFileMarkGoesInQuotes", "", "S", "K", "a\x1a", "[S]\r\nK=\"a\x1a\"\r\n"},
        SetCase{"InvalidKeyLeavesContent", "[S]\r\n", "S", "A=B", "v", "[S]\r\n"},
        SetCase{"InvalidSectionLeavesContent", "[S]\r\n", "S]", "K", "v", "[S]\r\n"}),
    [](const ::testing::TestParamInfo<SetCase>& p) { return std::string(p.param.name); });

TEST(ProfileNames, ValidOnlyWhenTheyReadBackAsThemselves) {
  // A ']' is harmless in a key, and so is a ';' that is not its first character.
  for (std::string_view good : {"Ravelko", "FormLeft", "a b", "\x95\x5c", "\x83\x5d", "x;y", "k]"})
    EXPECT_TRUE(IsValidProfileKeyName(good)) << good;
  // A '[' or ';' in front would turn the line into a header or a comment. The lone lead byte 0x81
  // at the end would take the '=' after it as its second byte.
  for (std::string_view bad : {"", " K", "K ", "\tK", "A=B", "[K", ";K", "K\r", "K\n", "K\x81"})
    EXPECT_FALSE(IsValidProfileKeyName(bad)) << bad;
  // Kept out of the list above because a string_view made from a plain literal would stop before
  // the zero byte and see the valid name "K".
  EXPECT_FALSE(IsValidProfileKeyName("K\0"s));
  EXPECT_TRUE(IsValidProfileSectionName("\x83\x5d"));  // the ']' there is a second byte
  // Only ']' closes a section name, so the '=' that a key must not have is allowed here.
  EXPECT_TRUE(IsValidProfileSectionName("a=b"));
  for (std::string_view bad : {"", "S]", " S", "S\n", "S\x81"})
    EXPECT_FALSE(IsValidProfileSectionName(bad)) << bad;
}

TEST(ProfileSet, ValueReadsBackAndOtherKeysStay) {
  // K stands in the sections on both sides but not in [S], so a search that ran past a section's
  // borders would show up as 1 or 3.
  const std::string before = "[A]\r\nK=1\r\n[S]\r\nX=2\r\n;c\r\n\r\n[B]\r\nK=3\r\n";
  // Lower case on purpose: "s" must find [S] instead of adding a section, and the new key "k" must
  // answer to "K" below.
  std::string after = SetProfileString(before, "s", "k", "v");
  EXPECT_EQ(ReadProfileStringFrom(after, "S", "K"), "v");
  EXPECT_EQ(ReadProfileStringFrom(after, "A", "K"), "1");
  EXPECT_EQ(ReadProfileStringFrom(after, "S", "X"), "2");
  EXPECT_EQ(ReadProfileStringFrom(after, "B", "K"), "3");
}

// A value goes into the file as it is unless reading would change it; then inside one more pair
// of double quotes. Files of earlier versions (one pair of quotes around a value) read as before.
TEST(ProfileValue, WrittenSoThatItReadsBackAsItself) {
  struct Case {
    std::string value;
    // The text after "K=" in the file, including any added quotes.
    std::string written;
  };
  // Quotes are added when reading would strip something: a blank at either end or a matching pair
  // around the whole value. A quoted path followed by -n does not end in a quote, so it stays as
  // it is, and so does a single quote sign, which forms no pair.
  const Case cases[] = {
      {"notepad.exe", "notepad.exe"},
      {"\"c:\\program files\\ed\\edit.exe\"", "\"\"c:\\program files\\ed\\edit.exe\"\""},
      {"\"c:\\program files\\ed\\edit.exe\" -n", "\"c:\\program files\\ed\\edit.exe\" -n"},
      {"'x'", "\"'x'\""},
      {"\"\"", "\"\"\"\""},
      {"\"", "\""},
      {"\"x'", "\"x'"},
      {" lead", "\" lead\""},
      {"trail\t", "\"trail\t\""},
      {"a = b ; c", "a = b ; c"},
      {"", ""},
      {"cut\r\nK=x", "cut"},
      {"cut\0z"s, "cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ProfileValueAsWritten(c.value), c.written);
    const std::string content = SetProfileString("[S]\r\nK=old\r\n", "S", "K", c.value);
    // SetProfileString must write the very form that ProfileValueAsWritten gives.
    EXPECT_EQ(content, "[S]\r\nK=" + c.written + "\r\n");
    // The expected value ends at the first CR, LF or zero byte; without one, find_first_of gives
    // npos and substr takes it all. The s suffix matters, as it keeps the zero byte in the set of
    // characters searched for.
    EXPECT_EQ(ReadProfileStringFrom(content, "S", "K"), c.value.substr(0, c.value.find_first_of("\r\n\0"s)));
  }
  // The longest value still reads back whole: the quotes go before the cut at 255 bytes.
  const std::string longest = " " + std::string(254, 'v');
  // The leading blank forces quotes, so the 255 bytes of the value take 257 in the file. Cutting
  // before the quotes are removed would lose the end of it.
  EXPECT_EQ(ReadProfileStringFrom(SetProfileString("", "S", "K", longest), "S", "K"), longest);
}

TEST(ProfileSet, SeveralKeysInTheirOrderAtOnce) {
  const std::string before = "[S]\r\n; mine\r\nB=old\r\n";
  // B exists, so it changes in its place, while A and C are added below it in the order of the
  // list. The quotes around " 2" show that each value gets the same treatment as when set alone.
  const std::string after = SetProfileStrings(before, "S", {{"A", "1"}, {"B", " 2"}, {"C", "3"}});
  EXPECT_EQ(after, "[S]\r\n; mine\r\nB=\" 2\"\r\nA=1\r\nC=3\r\n");
}

// --- Files ------------------------------------------------------------------------------------

// Several keys with one replacement of the file; a refusal gives its reason and writes none.

}  // namespace
}  // namespace ravelko
