#include "platform/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
using ravelko::testing::FileSizeLimit;
using ravelko::testing::Slurp;
using ravelko::testing::TempDir;

std::size_t FilesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// --- Reading ----------------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  std::string content;
  std::string section;
  std::string key;
  std::optional<std::string> expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, GivesTheValueTheRulesSay) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(ReadProfileStringFrom(c.content, c.section, c.key), c.expected);
}

const std::string kLong300(300, 'v');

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
        ReadCase{"SectionWithoutBracketEnd", "[S\nK=1\n", "S", "K", "1"},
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
  std::string value;
  std::string after;
};

class ProfileSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(ProfileSet, ChangesOnlyWhatItMust) {
  const SetCase& c = GetParam();
  std::string after = SetProfileString(c.before, c.section, c.key, c.value);
  EXPECT_EQ(after, c.after);
  // Setting the same value again changes nothing more.
  EXPECT_EQ(SetProfileString(after, c.section, c.key, c.value), after);
}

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
        SetCase{"InvalidKeyLeavesContent", "[S]\r\n", "S", "A=B", "v", "[S]\r\n"},
        SetCase{"InvalidSectionLeavesContent", "[S]\r\n", "S]", "K", "v", "[S]\r\n"}),
    [](const ::testing::TestParamInfo<SetCase>& p) { return std::string(p.param.name); });

TEST(ProfileNames, ValidOnlyWhenTheyReadBackAsThemselves) {
  for (std::string_view good : {"Ravelko", "FormLeft", "a b", "\x95\x5c", "\x83\x5d", "x;y", "k]"})
    EXPECT_TRUE(IsValidProfileKeyName(good)) << good;
  for (std::string_view bad : {"", " K", "K ", "\tK", "A=B", "[K", ";K", "K\r", "K\n", "K\x81"})
    EXPECT_FALSE(IsValidProfileKeyName(bad)) << bad;
  EXPECT_FALSE(IsValidProfileKeyName("K\0"s));
  EXPECT_TRUE(IsValidProfileSectionName("\x83\x5d"));  // the ']' there is a second byte
  EXPECT_TRUE(IsValidProfileSectionName("a=b"));
  for (std::string_view bad : {"", "S]", " S", "S\n", "S\x81"})
    EXPECT_FALSE(IsValidProfileSectionName(bad)) << bad;
}

TEST(ProfileSet, ValueReadsBackAndOtherKeysStay) {
  const std::string before = "[A]\r\nK=1\r\n[S]\r\nX=2\r\n;c\r\n\r\n[B]\r\nK=3\r\n";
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
    std::string written;
  };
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
    EXPECT_EQ(content, "[S]\r\nK=" + c.written + "\r\n");
    EXPECT_EQ(ReadProfileStringFrom(content, "S", "K"), c.value.substr(0, c.value.find_first_of("\r\n\0"s)));
  }
  // The longest value still reads back whole: the quotes go before the cut at 255 bytes.
  const std::string longest = " " + std::string(254, 'v');
  EXPECT_EQ(ReadProfileStringFrom(SetProfileString("", "S", "K", longest), "S", "K"), longest);
}

TEST(ProfileSet, SeveralKeysInTheirOrderAtOnce) {
  const std::string before = "[S]\r\n; mine\r\nB=old\r\n";
  const std::string after = SetProfileStrings(before, "S", {{"A", "1"}, {"B", " 2"}, {"C", "3"}});
  EXPECT_EQ(after, "[S]\r\n; mine\r\nB=\" 2\"\r\nA=1\r\nC=3\r\n");
}

// --- Files ------------------------------------------------------------------------------------

// Several keys with one replacement of the file; a refusal gives its reason and writes none.
TEST(ProfileFile, SeveralKeysAreOneReplacementAndARefusalGivesItsReason) {
  TempDir dir;
  const auto path = dir.Write("p.ini", "[S]\r\nK=1\r\n");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_EQ(WriteProfileStrings(path.string(), "S", {{"K", "2"}, {"L", "3"}}), 0);
  EXPECT_EQ(Slurp(path), "[S]\r\nK=2\r\nL=3\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";

  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  EXPECT_EQ(WriteProfileStrings(path.string(), "S", {{"K", "9"}}), EACCES);
  EXPECT_EQ(WriteProfileStrings((dir.path() / "gone" / "p.ini").string(), "S", {{"K", "9"}}), ENOENT);
  EXPECT_EQ(WriteProfileStrings(dir.path().string(), "S", {{"K", "9"}}), EISDIR);
  EXPECT_EQ(WriteProfileStrings(path.string(), "S", {{"K", "9"}, {"", "9"}}), EINVAL);
  EXPECT_EQ(Slurp(path), "[S]\r\nK=2\r\nL=3\r\n");
}

// Out of descriptors: the reason is the process's, not the file's, and the file stays.
TEST(ProfileFile, WriteWithoutFreeDescriptorsGivesEmfile) {
  TempDir dir;
  const auto path = dir.Write("p.ini", "[S]\r\nK=1\r\n");
  std::vector<int> taken;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  const int reason = WriteProfileStrings(path.string(), "S", {{"K", "2"}});
  for (int fd : taken) ::close(fd);
  EXPECT_EQ(reason, EMFILE);
  EXPECT_EQ(Slurp(path), "[S]\r\nK=1\r\n");
}

TEST(ProfileFile, MissingFileReadsAsMissingAndIsCreatedOnWrite) {
  TempDir dir;
  std::string path = (dir.path() / "ravelko.ini").string();
  EXPECT_EQ(ReadProfileString(path, "Ravelko", "Editor"), std::nullopt);
  ASSERT_TRUE(WriteProfileString(path, "Ravelko", "Editor", "vi"));
  EXPECT_EQ(Slurp(path), "[Ravelko]\r\nEditor=vi\r\n");
  EXPECT_EQ(ReadProfileString(path, "Ravelko", "Editor"), "vi");
  EXPECT_EQ(FilesIn(dir.path()), 1u);  // no temporary file left behind
}

TEST(ProfileFile, NewFileGetsTheUsualModeLessUmask) {
  TempDir dir;
  std::string path = (dir.path() / "p.ini").string();
  mode_t old = ::umask(022);
  bool written = WriteProfileString(path, "S", "K", "v");
  ::umask(old);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(ProfileFile, WriteKeepsOtherBytesAndPermissionBits) {
  TempDir dir;
  const std::string before = "; mine\n[S]\nK=1\n\n[T]\nX=\xff\n";
  auto path = dir.Write("p.ini", before);
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  ASSERT_TRUE(WriteProfileString(path.string(), "S", "K", "2"));
  EXPECT_EQ(Slurp(path), "; mine\n[S]\nK=2\n\n[T]\nX=\xff\n");
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(ProfileFile, WriteKeepsTheOwnerAndGroupAndThenTheMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  // Set-id bits come last: a change of owner clears them.
  for (const mode_t mode : {mode_t{0640}, mode_t{06754}}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    auto path = dir.Write("p.ini", "[S]\nK=1\n");
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(WriteProfileString(path.string(), "S", "K", "2"));
    EXPECT_EQ(Slurp(path), "[S]\nK=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNogroup);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

TEST(ProfileFile, WriteThroughSymlinkKeepsTheLink) {
  TempDir dir;
  auto real = dir.Write("real/p.ini", "[S]\r\nK=1\r\n");
  auto link = dir.path() / "p.ini";
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(WriteProfileString(link.string(), "S", "K", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Slurp(real), "[S]\r\nK=2\r\n");
}

TEST(ProfileFile, FolderInPlaceOfFileReadsAsMissingAndRefusesWrites) {
  TempDir dir;
  auto folder = dir.MakeDir("ravelko.ini");
  EXPECT_EQ(ReadProfileString(folder.string(), "S", "K"), std::nullopt);
  EXPECT_FALSE(WriteProfileString(folder.string(), "S", "K", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// A named pipe in place of the file must neither hang the program nor be written over.
TEST(ProfileFile, NamedPipeInPlaceOfFileReadsAsMissingAndRefusesWrites) {
  TempDir dir;
  std::string path = (dir.path() / "ravelko.ini").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadProfileString(path, "S", "K"), std::nullopt);
  EXPECT_FALSE(WriteProfileString(path, "S", "K", "v"));
  EXPECT_TRUE(std::filesystem::is_fifo(path));
}

TEST(ProfileFile, MissingFolderRefusesWrites) {
  TempDir dir;
  EXPECT_FALSE(WriteProfileString((dir.path() / "gone" / "p.ini").string(), "S", "K", "v"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "gone"));
}

// Works for root too: no permission bit can make a regular file into a folder.
TEST(ProfileFile, FolderThatIsAFileRefusesWritesAndReadsAsMissing) {
  TempDir dir;
  auto notAFolder = dir.Write("cfg", "plain file");
  std::string path = (notAFolder / "p.ini").string();
  EXPECT_EQ(ReadProfileString(path, "S", "K"), std::nullopt);
  EXPECT_FALSE(WriteProfileString(path, "S", "K", "v"));
  EXPECT_EQ(Slurp(notAFolder), "plain file");
}

// A file without write bits is refused, also for root (who could otherwise replace it).
TEST(ProfileFile, ReadOnlyFileIsRefusedAndKeptWhole) {
  TempDir dir;
  const std::string before = "[S]\r\nK=1\r\n";
  auto path = dir.Write("p.ini", before);
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  EXPECT_FALSE(WriteProfileString(path.string(), "S", "K", "2"));
  EXPECT_EQ(Slurp(path), before);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  EXPECT_EQ(ReadProfileString(path.string(), "S", "K"), "1");
}

TEST(ProfileFile, ReadOnlyFolderIsRefusedAndFileKeptWhole) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  const std::string before = "[S]\r\nK=1\r\n";
  auto path = dir.Write("ro/p.ini", before);
  std::filesystem::permissions(dir.path() / "ro", std::filesystem::perms(0555));
  EXPECT_FALSE(WriteProfileString(path.string(), "S", "K", "2"));
  EXPECT_EQ(Slurp(path), before);
  EXPECT_EQ(FilesIn(dir.path() / "ro"), 1u);
}

// A folder that may be written into and passed through but not listed still takes the file.
TEST(ProfileFile, FolderThatCannotBeListedStillTakesTheWrite) {
  if (::geteuid() == 0) GTEST_SKIP() << "root lists any folder";
  TempDir dir;
  auto path = dir.Write("wx/p.ini", "[S]\r\nK=1\r\n");
  std::filesystem::permissions(dir.path() / "wx", std::filesystem::perms(0300));
  EXPECT_TRUE(WriteProfileString(path.string(), "S", "K", "2"));
  std::filesystem::permissions(dir.path() / "wx", std::filesystem::perms(0700));
  EXPECT_EQ(Slurp(path), "[S]\r\nK=2\r\n");
  EXPECT_EQ(FilesIn(dir.path() / "wx"), 1u);
}

// A full disk, played by a file size limit (which binds root too): the write fails part way, the
// old file stays whole and the half-written temporary file is gone.
TEST(ProfileFile, WriteThatRunsOutOfSpaceLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string before = "[S]\r\nK=1\r\nPad=" + std::string(64 * 1024, 'p') + "\r\n";
  auto path = dir.Write("p.ini", before);

  bool written = true;
  {
    const FileSizeLimit limit(4096);
    written = WriteProfileString(path.string(), "S", "K", "2");
  }

  EXPECT_FALSE(written);
  EXPECT_EQ(Slurp(path), before);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// --- Killed writes -----------------------------------------------------------------------------

using detail::TempFileKind;

struct KindCase {
  const char* name;
  TempFileKind kind;
};

const KindCase kKinds[] = {{"UnnamedTempFile", TempFileKind::kUnnamedWhereSupported},
                           {"NamedTempFile", TempFileKind::kNamed}};

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets a file's change time two minutes back, as if a killed write had left it long ago.
void AgeTwoMinutes(const std::filesystem::path& path) {
  struct timespec times[2];
  ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[0]), 0);
  times[0].tv_sec -= 120;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Two settings files that differ in every write: the padding makes each write take a while.
std::string Settings(char value) {
  return "[S]\r\nK=" + std::string(1, value) + "\r\nPad=" + std::string(256 * 1024, value) + "\r\n";
}

class KilledWrites : public ::testing::TestWithParam<KindCase> {
 protected:
  // Runs one write of K=value in a child and returns how the child ended (its wait status).
  int WriteInChild(const std::string& path, char value, rlim_t sizeLimit = RLIM_INFINITY) {
    pid_t pid = ::fork();
    if (pid == 0) {
      std::signal(SIGXFSZ, SIG_DFL);  // as a program that does not expect the limit
      struct rlimit limit {
        sizeLimit, sizeLimit
      };
      if (sizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
      const bool ok =
          detail::WriteProfileString(path, "S", "Pad", std::string(256 * 1024, value), GetParam().kind) &&
          detail::WriteProfileString(path, "S", "K", std::string(1, value), GetParam().kind);
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

// A file size limit (which binds root too) kills the writer with SIGXFSZ in the middle of writing
// the new content: the old file stays whole, and nothing else is left where no name was given.
TEST_P(KilledWrites, ASizeLimitKillLeavesTheOldFileWhole) {
  TempDir dir;
  const auto path = dir.Write("ravelko.ini", Settings('a'));
  const int status = WriteInChild(path.string(), 'b', 64 * 1024);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(Slurp(path), Settings('a'));
  const std::vector<std::string> names = NamesIn(dir.path());
  if (GetParam().kind == TempFileKind::kUnnamedWhereSupported) {
    EXPECT_EQ(names, std::vector<std::string>{"ravelko.ini"});
  } else {
    ASSERT_EQ(names.size(), 2u) << "the named file a killed write leaves";
    EXPECT_TRUE(IsProfileTempFileName(names[0], "ravelko.ini")) << names[0];
  }
}

// Writers killed at any moment: every time the settings are the old or the new ones, whole; what
// a kill can leave (a named file; with unnamed files only between naming and renaming) is gone
// after the next write once it is over a minute old, and a fresh one is left to its writer.
TEST_P(KilledWrites, KillsAtAnyMomentLeaveTheOldOrNewSettingsAndNoLitter) {
  TempDir dir;
  const auto path = dir.Write("ravelko.ini", Settings('a'));
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
  constexpr int kKills = 150;
  int killed = 0;
  for (int round = 0; round < kKills; ++round) {
    const char value = round % 2 == 0 ? 'b' : 'a';
    pid_t pid = ::fork();
    if (pid == 0) {
      detail::WriteProfileString(path.string(), "S", "Pad", std::string(256 * 1024, value), GetParam().kind);
      detail::WriteProfileString(path.string(), "S", "K", std::string(1, value), GetParam().kind);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killed;
    const std::string now = Slurp(path);
    // Between the two writes the padding may be new and the key old.
    const bool whole = now == Settings('a') || now == Settings('b') ||
                       now == "[S]\r\nK=a\r\nPad=" + std::string(256 * 1024, 'b') + "\r\n" ||
                       now == "[S]\r\nK=b\r\nPad=" + std::string(256 * 1024, 'a') + "\r\n";
    ASSERT_TRUE(whole) << "round " << round << ": " << now.size() << " bytes";
  }
  std::vector<std::string> left = NamesIn(dir.path());
  left.erase(std::remove(left.begin(), left.end(), "ravelko.ini"), left.end());
  std::cout << "[ " << GetParam().name << " ] " << killed << " of " << kKills << " writers killed, "
            << left.size() << " temporary files left\n";
  for (const std::string& name : left) {
    EXPECT_TRUE(IsProfileTempFileName(name, "ravelko.ini")) << name;
    AgeTwoMinutes(dir.path() / name);
  }
  const auto fresh = dir.Write(".ravelko.ini.tmp-1-2-3", "a write under way");
  ASSERT_TRUE(detail::WriteProfileString(path.string(), "S", "K", "c", GetParam().kind));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{".ravelko.ini.tmp-1-2-3", "ravelko.ini"}));
  EXPECT_EQ(ReadProfileString(path.string(), "S", "K"), "c");
  std::filesystem::remove(fresh);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledWrites, ::testing::ValuesIn(kKinds),
                         [](const auto& p) { return std::string(p.param.name); });

// A later write removes only stale files of its own pattern, whichever kind it writes through.
// The pid of a process that has ended (and been reaped).
pid_t EndedPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(ProfileFile, ALaterWriteRemovesOnlyStaleTempFilesOfItsOwnPattern) {
  struct Entry {
    std::string name;
    bool folder;
    bool stale;
    bool removed;
  };
  const std::string running = std::to_string(::getpid());
  const std::string ended = std::to_string(EndedPid());
  const Entry entries[] = {
      {".ravelko.ini.tmp-" + running + "-0-456", false, true, true},
      {".ravelko.ini.tmp-" + running + "-1-456", false, false,
       false},                                            // its writer runs, a minute has not passed
      {".ravelko.ini.tmp-1-1-456", false, false, false},  // another writer that runs
      {".ravelko.ini.tmp-" + ended + "-2-456", false, false, true},  // its writer has ended
      {".ravelko.ini.tmp-9-9-9", true, true, false},                 // a folder is nobody's temporary file
      {".ravelko.ini.tmp-x", false, true, false},
      {".ravelko.ini.tmp-1-2-3.bak", false, true, false},
      {"ravelko.ini.tmp-1-2-3", false, true, false},
      {".other.ini.tmp-1-2-3", false, true, false},
      {".ravelko.ini.tmp-1-2", false, true, false},
  };
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    const auto path = dir.Write("ravelko.ini", "[S]\r\nK=1\r\n");
    for (const Entry& e : entries) {
      const auto entry = e.folder ? dir.MakeDir(e.name) : dir.Write(e.name, "x");
      if (e.stale) AgeTwoMinutes(entry);
    }
    ASSERT_TRUE(detail::WriteProfileString(path.string(), "S", "K", "2", kind.kind));
    for (const Entry& e : entries)
      EXPECT_EQ(std::filesystem::exists(dir.path() / e.name), !e.removed) << e.name;
    EXPECT_EQ(Slurp(path), "[S]\r\nK=2\r\n");
  }
}

TEST(ProfileTempFileName, MatchesOnlyItsOwnPattern) {
  struct Case {
    std::string name;
    bool expected;
  };
  for (const Case& c : {Case{".ravelko.ini.tmp-1-2-3", true}, Case{".ravelko.ini.tmp-12345-0-16777215", true},
                        Case{".ravelko.ini.tmp-1-2-", false}, Case{".ravelko.ini.tmp--2-3", false},
                        Case{".ravelko.ini.tmp-1-2-3-4", false}, Case{".ravelko.ini.tmp-1-a-3", false},
                        Case{".RAVELKO.INI.tmp-1-2-3", false}, Case{"ravelko.ini.tmp-1-2-3", false},
                        Case{".ravelko.ini.tmp-", false}, Case{".ravelko.ini", false}}) {
    EXPECT_EQ(IsProfileTempFileName(c.name, "ravelko.ini"), c.expected) << c.name;
  }
}

TEST(ProfileFile, InvalidNamesAreRefusedWithoutTouchingTheFile) {
  TempDir dir;
  std::string path = (dir.path() / "p.ini").string();
  EXPECT_FALSE(WriteProfileString(path, "S", "", "v"));
  EXPECT_FALSE(WriteProfileString(path, "S]", "K", "v"));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ravelko
