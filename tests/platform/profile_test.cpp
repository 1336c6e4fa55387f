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
