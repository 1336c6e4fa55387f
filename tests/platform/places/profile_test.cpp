#include "platform/places/profile.h"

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

TEST(ProfileFile, SeveralKeysAreOneReplacementAndARefusalGivesItsReason) {
  TempDir dir;
  const auto path = dir.Write("p.ini", "[S]\r\nK=1\r\n");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_EQ(WriteProfileStrings(path.string(), "S", {{"K", "2"}, {"L", "3"}}).error(), 0);
  EXPECT_EQ(Slurp(path), "[S]\r\nK=2\r\nL=3\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";

  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  EXPECT_EQ(WriteProfileStrings(path.string(), "S", {{"K", "9"}}).error(), EACCES);
  EXPECT_EQ(WriteProfileStrings((dir.path() / "gone" / "p.ini").string(), "S", {{"K", "9"}}).error(), ENOENT);
  EXPECT_EQ(WriteProfileStrings(dir.path().string(), "S", {{"K", "9"}}).error(), EISDIR);
  EXPECT_EQ(WriteProfileStrings(path.string(), "S", {{"K", "9"}, {"", "9"}}).error(), EINVAL);
  EXPECT_EQ(Slurp(path), "[S]\r\nK=2\r\nL=3\r\n");
}

// Out of descriptors: the reason is the process's, not the file's, and the file stays.
TEST(ProfileFile, WriteWithoutFreeDescriptorsGivesEmfile) {
  TempDir dir;
  const auto path = dir.Write("p.ini", "[S]\r\nK=1\r\n");
  std::vector<int> taken;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  const int reason = WriteProfileStrings(path.string(), "S", {{"K", "2"}}).error();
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

// A file that begins with the UTF-8 mark holds UTF-8 text: values come out in code page 932 and go
// back in UTF-8, in the one section the file has.
TEST(ProfileFile, AUtf8MarkedFileIsReadAndWrittenInUtf8) {
  TempDir dir;
  const auto path = dir.Write("ravelko.ini", "\xEF\xBB\xBF[Ravelko]\r\nEditor=表.exe\r\nFontSize=12\x1a\r\n");
  EXPECT_EQ(ReadProfileString(path.string(), "Ravelko", "Editor"), "\x95\x5c.exe");
  EXPECT_EQ(ReadProfileString(path.string(), "Ravelko", "FontSize"), "12");
  ASSERT_TRUE(WriteProfileString(path.string(), "Ravelko", "Editor", "\x95\x5c\x8e\xa6.exe"));  // 表示.exe
  EXPECT_EQ(Slurp(path.string()), "\xEF\xBB\xBF[Ravelko]\r\nEditor=表示.exe\r\nFontSize=12\x1a\r\n");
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

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Two settings files that differ in every write: the padding makes each write take a while.
std::string Settings(char value) {
  return "[S]\r\nK=" + std::string(1, value) + "\r\nPad=" + std::string(256 * 1024, value) + "\r\n";
}

// Runs one write of K=value in a child and returns how the child ended (its wait status).
int WriteInChild(const std::string& path, char value, rlim_t sizeLimit = RLIM_INFINITY) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_DFL);  // as a program that does not expect the limit
    struct rlimit limit {
      sizeLimit, sizeLimit
    };
    if (sizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    const bool ok = WriteProfileString(path, "S", "Pad", std::string(256 * 1024, value)) &&
                    WriteProfileString(path, "S", "K", std::string(1, value));
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A file size limit (which binds root too) kills the writer with SIGXFSZ in the middle of writing
// the new content: the old file stays whole, and the one temporary file is all that is left.
TEST(KilledWrites, ASizeLimitKillLeavesTheOldFileWhole) {
  TempDir dir;
  const auto path = dir.Write("ravelko.ini", Settings('a'));
  const int status = WriteInChild(path.string(), 'b', 64 * 1024);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(Slurp(path), Settings('a'));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{".ravelko.ini.tmp", "ravelko.ini"}));
}

// Writers killed at any moment: every time the settings are the old or the new ones, whole; what
// a kill can leave (the temporary file) is gone after the next write.
TEST(KilledWrites, KillsAtAnyMomentLeaveTheOldOrNewSettingsAndNoLitter) {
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
      WriteProfileString(path.string(), "S", "Pad", std::string(256 * 1024, value));
      WriteProfileString(path.string(), "S", "K", std::string(1, value));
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
    for (const std::string& name : NamesIn(dir.path()))
      ASSERT_TRUE(name == "ravelko.ini" || IsProfileTempFileName(name, "ravelko.ini")) << name;
  }
  std::cout << "[ KilledWrites ] " << killed << " of " << kKills << " writers killed\n";
  ASSERT_TRUE(WriteProfileString(path.string(), "S", "K", "c"));
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"ravelko.ini"});
  EXPECT_EQ(ReadProfileString(path.string(), "S", "K"), "c");
}

// A later write takes over only the one temporary file of its own name; a folder of that name,
// or a link planted there, is never written through, and the write is refused.
TEST(ProfileFile, ALaterWriteTakesOverOnlyItsOwnTemporaryFile) {
  TempDir dir;
  const auto path = dir.Write("ravelko.ini", "[S]\r\nK=1\r\n");
  const std::vector<std::string> others = {".ravelko.ini.tmp-1-2-3", "ravelko.ini.tmp", ".other.ini.tmp",
                                           ".ravelko.ini.tmp.bak"};
  for (const std::string& name : others) dir.Write(name, "x");
  dir.Write(".ravelko.ini.tmp", "left by a killed write");
  ASSERT_TRUE(WriteProfileString(path.string(), "S", "K", "2"));
  EXPECT_EQ(Slurp(path), "[S]\r\nK=2\r\n");
  for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".ravelko.ini.tmp"));

  const auto target = dir.Write("elsewhere", "kept");
  std::filesystem::create_symlink(target, dir.path() / ".ravelko.ini.tmp");
  ASSERT_TRUE(WriteProfileString(path.string(), "S", "K", "3"));  // the link goes, not its target
  EXPECT_EQ(Slurp(target), "kept");
  EXPECT_EQ(Slurp(path), "[S]\r\nK=3\r\n");
  dir.MakeDir(".ravelko.ini.tmp");
  EXPECT_FALSE(WriteProfileString(path.string(), "S", "K", "4"));
  EXPECT_EQ(Slurp(path), "[S]\r\nK=3\r\n");
}

// Written in a folder's descriptor, a link in place of the file is refused and its target kept.
TEST(ProfileFile, WriteInAFolderDescriptorFollowsNoLink) {
  TempDir dir;
  const auto target = dir.Write("profile", "# the user's shell profile\n");
  std::filesystem::create_symlink(target, dir.path() / "ravelko.ini");
  const int folder = ::open(dir.str().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(WriteProfileStringsAt(folder, "ravelko.ini", "S", {{"K", "1"}}).error(), ELOOP);
  ::close(folder);
  EXPECT_EQ(Slurp(target), "# the user's shell profile\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "ravelko.ini"));
}

TEST(ProfileTempFileName, MatchesOnlyItsOwnName) {
  struct Case {
    std::string name;
    bool expected;
  };
  for (const Case& c : {Case{".ravelko.ini.tmp", true}, Case{".ravelko.ini.tmp-1-2-3", false},
                        Case{".RAVELKO.INI.tmp", false}, Case{"ravelko.ini.tmp", false},
                        Case{".ravelko.ini", false}, Case{".ravelko.ini.tmp.bak", false}}) {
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
