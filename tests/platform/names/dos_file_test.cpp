#include "platform/names/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/common/cp932_convert.h"
#include "platform/places/platform_error.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using testing::TempPrefix;

std::vector<unsigned char> AsBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The DOS error code ReadWholeFile raises, or 0 when it reads.
int ReadError(DosNameResolver& resolver, std::string_view dosName, std::size_t max = kMaxWholeFileBytes) {
  try {
    ReadWholeFile(resolver, dosName, max);
    return 0;
  } catch (const DosIoError& error) {
    EXPECT_EQ(error.text(), DosErrorText(error.code()));
    return CodeOf(error.code());
  }
}

class DosFileTest : public ::testing::Test {
 protected:
  DosFileTest() : map_(prefix_.dosdevices().string()) {}
  fs::path Write(const std::string& relative, std::string_view bytes) const {
    return prefix_.dir().Write(fs::path("drives/c") / relative, bytes);
  }

  TempPrefix prefix_;
  fs::path c_ = prefix_.MapDrive('c');
  DriveMap map_;
};

TEST_F(DosFileTest, ReadsAFileWholeThroughItsDosName) {
  const std::string bytes("C:\\MAIL\\A.STX\0\x95\x5C", 16);
  Write("log/todolst2.dat", bytes);
  DosNameResolver resolver(map_);
  EXPECT_EQ(ReadWholeFile(resolver, "C:\\LOG\\TODOLST2.DAT"), AsBytes(bytes));
  EXPECT_EQ(ReadWholeHostFile((c_ / "log/todolst2.dat").string()), AsBytes(bytes));
}

TEST_F(DosFileTest, ReadsLargeFilesInBlocks) {
  std::string bytes(3u * 1024u * 1024u + 17u, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7u);
  Write("big.dat", bytes);
  DosNameResolver resolver(map_);
  EXPECT_EQ(ReadWholeFile(resolver, "C:\\BIG.DAT"), AsBytes(bytes));
}

TEST_F(DosFileTest, ErrorsCarryTheDosCodes) {
  Write("log/empty.dat", "");
  Write("log/a.txt", "x");
  prefix_.dir().MakeDir("drives/c/log/folder.dat");
  fs::create_symlink(c_ / "log/none", c_ / "log/dangling.dat");
  fs::create_symlink(c_ / "log/loop2.dat", c_ / "log/loop1.dat");
  fs::create_symlink(c_ / "log/loop1.dat", c_ / "log/loop2.dat");
  ASSERT_EQ(::mkfifo((c_ / "log/fifo.dat").c_str(), 0600), 0);
  const struct {
    std::string dos;
    int code;
  } rows[] = {
      {"C:\\LOG\\A.TXT", 0},          {"C:\\LOG\\MISSING.DAT", 2},
      {"C:\\NOLOG\\TODOLST2.DAT", 3}, {"C:\\LOG\\A.TXT\\TODOLST2.DAT", 3},
      {"Q:\\LOG\\TODOLST2.DAT", 15},  {"C:\\LOG\\EMPTY.DAT", 100},
      {"C:\\LOG\\FOLDER.DAT", 5},     {"C:\\LOG\\", 5},
      {"C:\\LOG\\FIFO.DAT", 5},  // and no hang waiting for a writer
      {"C:\\LOG\\DANGLING.DAT", 2},   {"C:\\LOG\\LOOP1.DAT", 2},
  };
  DosNameResolver resolver(map_);
  for (const auto& row : rows) EXPECT_EQ(ReadError(resolver, row.dos), row.code) << row.dos;
}

TEST_F(DosFileTest, HostPathErrors) {
  Write("log/a.txt", "x");
  const struct {
    std::string host;
    int code;
  } rows[] = {
      {(c_ / "log/missing").string(), 2},
      {(c_ / "nolog/missing").string(), 3},
      {(c_ / "log/a.txt/x").string(), 3},
      {(c_ / "log").string(), 5},
  };
  for (const auto& row : rows) {
    try {
      ReadWholeHostFile(row.host);
      ADD_FAILURE() << row.host << " was read";
    } catch (const DosIoError& error) {
      EXPECT_EQ(CodeOf(error.code()), row.code) << row.host;
    }
  }
}

TEST_F(DosFileTest, UnreadableFileIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  const auto file = Write("log/locked.dat", "secret");
  fs::permissions(file, fs::perms::none);
  DosNameResolver resolver(map_);
  EXPECT_EQ(ReadError(resolver, "C:\\LOG\\LOCKED.DAT"), 5);
}

TEST_F(DosFileTest, OversizedFileIsOutOfMemoryBeforeReading) {
  Write("log/ten.dat", "0123456789");
  DosNameResolver resolver(map_);
  EXPECT_EQ(ReadWholeFile(resolver, "C:\\LOG\\TEN.DAT", 10).size(), 10u);
  try {
    ReadWholeFile(resolver, "C:\\LOG\\TEN.DAT", 9);
    ADD_FAILURE() << "read a file larger than the limit";
  } catch (const OutOfMemoryError& error) {
    EXPECT_EQ(error.text(), cp932::Literal("メモリが足りません"));
  }
}

// Runs `body` with every descriptor the process may have in use, then frees them again.
template <typename Body>
void WithNoFreeDescriptor(Body body) {
  // The sanitizer build checks an object's dynamic type by reading the process's memory map, which
  // needs a descriptor: one error made now keeps that check answered from its cache later.
  EXPECT_EQ(CodeOf(DosIoError(DosError{4}).code()), 4);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
  body();
  for (int fd : taken) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &old);
}

TEST_F(DosFileTest, TooManyOpenFiles) {
  Write("log/a.txt", "x");
  int code = 0;
  WithNoFreeDescriptor([&] {
    try {
      ReadWholeHostFile((c_ / "log/a.txt").string());
    } catch (const DosIoError& error) {
      code = CodeOf(error.code());
    }
  });
  EXPECT_EQ(code, 4);
}

// Names whose letter case differs from the host's need the folder's listing: a listing that cannot
// be read is that error, not an empty folder, and it is not kept as one.
TEST_F(DosFileTest, TooManyOpenFilesWhileListing) {
  Write("log/a.txt", "x");
  DosNameResolver resolver(map_);
  int code = 0;
  bool found = true;
  WithNoFreeDescriptor([&] {
    code = ReadError(resolver, "C:\\LOG\\A.TXT");
    found = resolver.FindOrdinaryFile("C:\\LOG\\A.TXT").has_value();  // never raises
  });
  EXPECT_EQ(code, 4);
  EXPECT_FALSE(found);
  // With descriptors free again the same resolver lists the folders and finds the file.
  EXPECT_EQ(ReadError(resolver, "C:\\LOG\\A.TXT"), 0);
  EXPECT_TRUE(resolver.FindOrdinaryFile("C:\\LOG\\A.TXT"));
}

TEST_F(DosFileTest, FolderThatCannotBeListedIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root lists folders whatever their mode";
  Write("log/a.txt", "x");
  Write("log/sub/b.txt", "x");
  const auto log = c_ / "log";
  fs::permissions(log, fs::perms::owner_exec);  // entered, not read
  DosNameResolver resolver(map_);
  const struct {
    std::string dos;
    int code;
  } rows[] = {
      {"C:\\LOG\\a.txt", 0},                                    // the exact name needs no listing
      {"C:\\LOG\\A.TXT", 5},      {"C:\\LOG\\MISSING.TXT", 5},  // whether it is there cannot be told
      {"C:\\LOG\\SUB\\B.TXT", 5}, {"C:\\LOG\\sub\\b.txt", 0},
      {"C:\\LOG\\SUB\\B.TXT", 5},  // as alone: another spelling's walk does not answer for it
  };
  for (const auto& row : rows) EXPECT_EQ(ReadError(resolver, row.dos), row.code) << row.dos;
  // The existence test never raises: a file it cannot see is not there.
  EXPECT_TRUE(resolver.FindOrdinaryFile("C:\\LOG\\a.txt"));
  EXPECT_FALSE(resolver.FindOrdinaryFile("C:\\LOG\\A.TXT"));
  EXPECT_FALSE(resolver.FindOrdinaryFile("C:\\LOG\\*.TXT"));
  fs::permissions(log, fs::perms::owner_all);
}

// A read is taken as it is only when the file held still under it and gave all it had.
TEST(ReadHeldStillTest, ARewriteCaughtInTheMiddleIsNoSettledRead) {
  struct Row {
    const char* what;
    FileStamp before, after;
    std::size_t got;
    bool settled;
  };
  const Row rows[] = {
      {"unchanged and whole", {100, 7}, {100, 7}, 100, true},
      {"empty: just truncated, or an empty list", {0, 7}, {0, 7}, 0, false},
      {"grew while read (being written)", {40, 7}, {100, 7}, 40, false},
      {"shrank while read (truncated)", {100, 7}, {0, 9}, 100, false},
      {"rewritten to the same size while read", {100, 7}, {100, 9}, 100, false},
      {"read short of its size", {100, 7}, {100, 7}, 60, false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ReadHeldStill(row.before, row.after, row.got), row.settled) << row.what;
}

// A list that held still is taken at once only when its last change lies further back than its
// writer could pause between two writes; a change time ahead of our clock is no proof of that.
TEST(ReadHeldStillTest, OnlyAListChangedLatelyNeedsASecondLook) {
  constexpr std::int64_t kMs = 1'000'000;
  constexpr std::int64_t kNow = 1'000'000 * kMs;
  const struct {
    std::int64_t changedAgo;
    bool lately;
  } rows[] = {{0, true}, {19 * kMs, true}, {20 * kMs, false}, {3600'000 * kMs, false}, {-5 * kMs, true}};
  for (const auto& row : rows)
    EXPECT_EQ(ChangedLately(FileStamp{100, kNow - row.changedAgo}, kNow), row.lately) << row.changedAgo;
}

TEST(DosIoErrorTest, CodeWithoutTextShowsItsNumber) {
  EXPECT_EQ(DosIoError(DosError{30}).text(), cp932::Literal("I/O エラー (30)"));
}

}  // namespace
}  // namespace ravelko
