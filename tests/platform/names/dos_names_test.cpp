#include "platform/names/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/cp932_convert.h"
#include "platform/names/folder_listing.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TempPrefix;
using namespace std::string_literals;

const std::string kHyo = "\x95\x5C";  // 表: its second byte is 0x5C

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Changes the working directory for one test and goes back.
class ScopedCwd {
 public:
  explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() { fs::current_path(old_); }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  fs::path old_;
};

TEST(DriveMapTest, DriveLinksAndTheRootAsZ) {
  TempPrefix prefix;
  const auto c = prefix.MapDrive('c');
  const auto dTarget = prefix.dir().MakeDir("elsewhere/d");
  fs::create_directory_symlink(dTarget, prefix.dosdevices() / "D:");  // upper-case link name
  fs::create_directory_symlink(prefix.dir().path() / "gone", prefix.dosdevices() / "e:");
  const DriveMap map(prefix.dosdevices().string());

  EXPECT_EQ(map.DriveRoot('c'), c.string());
  EXPECT_EQ(map.DriveRoot('C'), c.string());
  EXPECT_EQ(map.DriveRoot('d'), dTarget.string());
  EXPECT_EQ(map.DriveRoot('e'), std::nullopt);  // a link that leads nowhere
  EXPECT_EQ(map.DriveRoot('q'), std::nullopt);
  EXPECT_EQ(map.DriveRoot('1'), std::nullopt);
  EXPECT_EQ(map.DriveRoot('z'), "/");

  const auto z = prefix.MapDrive('z');
  EXPECT_EQ(map.DriveRoot('Z'), z.string());
}

TEST(DriveMapTest, NoDosdevicesFolderStillHasZ) {
  TempDir dir;
  const DriveMap map((dir.path() / "missing").string());
  EXPECT_EQ(map.DriveRoot('c'), std::nullopt);
  EXPECT_EQ(map.DriveRoot('z'), "/");
}

TEST(DriveMapTest, FromEnvironmentUsesWineprefixThenHome) {
  TempDir home;
  {
    ScopedEnv prefix("WINEPREFIX", (home.path() / "pfx").string());
    EXPECT_EQ(DriveMap::FromEnvironment().dosdevicesDir(), (home.path() / "pfx/dosdevices").string());
  }
  ScopedEnv noPrefix("WINEPREFIX", std::nullopt);
  ScopedEnv homeVar("HOME", home.str());
  EXPECT_EQ(DriveMap::FromEnvironment().dosdevicesDir(), (home.path() / ".wine/dosdevices").string());
}

// Wine is handed WINEPREFIX as the drive map names it, and Wine takes only an absolute prefix.
TEST(DriveMapTest, ARelativePrefixIsTakenFromTheWorkingFolderAndMadeAbsolute) {
  TempDir work;
  const ScopedCwd here(work.path());
  ScopedEnv noHome("HOME", "home");
  for (const auto& [named, below] : {std::pair{"wp", "/wp"}, {"./wp/", "/wp"}, {"a/../wp", "/a/../wp"}}) {
    ScopedEnv variable("WINEPREFIX", named);
    EXPECT_EQ(DriveMap::FromEnvironment().prefixDir(), work.str() + below) << named;
  }
  ScopedEnv noPrefix("WINEPREFIX", std::nullopt);
  EXPECT_EQ(DriveMap::FromEnvironment().prefixDir(), (work.path() / "home/.wine").string());
}

// As Wine: a prefix that is there must be the user's own, whoever else owns it.
TEST(DriveMapTest, APrefixNotTheUsersOwnIsRefused) {
  const struct {
    const char* what;
    std::optional<uid_t> owner;
    uid_t user;
    bool refused;
  } rows[] = {
      {"not there yet: Wine makes it", std::nullopt, 1000, false},
      {"the user's own", 1000, 1000, false},
      {"another user's", 1001, 1000, true},
      {"root's, for a user", 0, 1000, true},
      {"root's, for root", 0, 0, false},
      {"a user's, for root", 1000, 0, true},
  };
  for (const auto& row : rows) EXPECT_EQ(RefusesPrefixOwner(row.owner, row.user), row.refused) << row.what;
  TempPrefix ours;
  EXPECT_FALSE(DriveMap(ours.dosdevices().string()).prefixRefused());
  EXPECT_FALSE(DriveMap((ours.dir().path() / "missing/dosdevices").string()).prefixRefused());
  // "/" is root's: refused for anyone else.
  EXPECT_EQ(DriveMap("/dosdevices").prefixRefused(), ::getuid() != 0);
}

// Another user's prefix is refused whole, as Wine refuses it: no drive of its map, no share, and
// not even Z: as the host root, so that no list or file is read through it.
TEST(DriveMapTest, AnotherUsersPrefixGivesNoDriveAtAll) {
  TempPrefix prefix;
  const std::filesystem::path c = prefix.MapDrive('c');
  std::filesystem::create_directories(prefix.dosdevices() / "unc" / "srv" / "share");
  const DriveMap ours(prefix.dosdevices().string());
  ASSERT_TRUE(ours.DriveRoot('c').has_value());
  ASSERT_TRUE(ours.DriveRoot('z').has_value());
  if (::geteuid() != 0) GTEST_SKIP() << "giving the prefix to another user needs root";
  ASSERT_EQ(::chown(prefix.dir().path().c_str(), 1, 1), 0);  // daemon's
  const DriveMap theirs(prefix.dosdevices().string());
  EXPECT_TRUE(theirs.prefixRefused());
  for (char letter : {'c', 'C', 'z', 'Z'}) EXPECT_EQ(theirs.DriveRoot(letter), std::nullopt) << letter;
  EXPECT_EQ(theirs.UncRoot("srv", "share"), std::nullopt);
  EXPECT_EQ(theirs.HostToDos(c.string()), std::nullopt);
  DosNameResolver resolver(theirs);
  EXPECT_EQ(resolver.Resolve("C:\\").error, DosError::kInvalidDrive);
  EXPECT_EQ(resolver.FindOrdinaryFile("Z:\\etc\\passwd"), std::nullopt);
}

TEST(DriveMapTest, UncSharesMatchInAnyCase) {
  TempPrefix prefix;
  const auto share = prefix.dir().MakeDir("dosdevices/unc/Server/Share");
  const DriveMap map(prefix.dosdevices().string());
  EXPECT_EQ(map.UncRoot("SERVER", "SHARE"), share.string());
  EXPECT_EQ(map.UncRoot("server", "share"), share.string());
  EXPECT_EQ(map.UncRoot("SERVER", "OTHER"), std::nullopt);
  EXPECT_EQ(map.UncRoot("NOBODY", "SHARE"), std::nullopt);
}

TEST(DriveMapTest, UncSharesAreLookedUpAsTheResolverLooksNamesUp) {
  TempPrefix prefix;
  const auto upper = prefix.dir().MakeDir("dosdevices/unc/srv/DATA");
  const auto mixed = prefix.dir().MakeDir("dosdevices/unc/srv/Data");
  const auto wide = prefix.dir().MakeDir("dosdevices/unc/srv/ＷＩＤＥ");
  const DriveMap map(prefix.dosdevices().string());
  EXPECT_EQ(map.UncRoot("srv", "Data"), mixed.string()) << "the exact spelling first";
  EXPECT_EQ(map.UncRoot("srv", "data"), upper.string()) << "else the smallest name";
  EXPECT_EQ(map.UncRoot("srv", cp932::FromUtf8("ｗｉｄｅ")), wide.string())
      << "case beyond ASCII as Wine has it";
}

TEST(DriveMapTest, HostToDosTakesTheLongestDrivePrefix) {
  TempPrefix prefix;
  const auto c = prefix.MapDrive('c');
  const auto inner = prefix.dir().MakeDir("drives/c/Program Files/inner");
  fs::create_directory_symlink(inner, prefix.dosdevices() / "d:");
  prefix.dir().MakeDir("drives/c/Win/表");
  prefix.dir().MakeDir("drives/c/bad€");
  const DriveMap map(prefix.dosdevices().string());

  EXPECT_EQ(map.HostToDos(c.string()), "C:\\");
  EXPECT_EQ(map.HostToDos((c / "Win").string()), "C:\\Win");  // letter case kept
  EXPECT_EQ(map.HostToDos((c / "Win/表/ravelko.exe").string()), "C:\\Win\\" + kHyo + "\\ravelko.exe");
  EXPECT_EQ(map.HostToDos((inner / "x").string()), "D:\\x");
  EXPECT_EQ(map.HostToDos((c / "Win/../Win/").string()), "C:\\Win");
  EXPECT_EQ(map.HostToDos("/usr/bin"), "Z:\\usr\\bin");
  EXPECT_EQ(map.HostToDos((c / "bad€").string()), "C:\\BAD_~G0V");  // no code page 932 name: the short one
  EXPECT_EQ(map.HostToDos((c / "café/x.txt").string()), "C:\\CAF_~EZK\\x.txt");
  {
    ScopedCwd cwd(c / "Win");
    EXPECT_EQ(map.HostToDos("a.txt"), "C:\\Win\\a.txt");
  }
}

// A prefix with drive C: holding mail\a.txt, mail\表.txt, log\todolst2.dat and a few others.
class ResolverTest : public ::testing::Test {
 protected:
  ResolverTest() : map_(prefix_.dosdevices().string()) {}

  fs::path Write(const std::string& relative, std::string_view bytes = "x") const {
    return prefix_.dir().Write(fs::path("drives/c") / relative, bytes);
  }
  std::string Host(const std::string& relative) const { return (c_ / relative).string(); }

  // The existence test finds `host` (below drive C:'s folder) for `dos`, or nothing for "".
  void ExpectExistence(DosNameResolver& resolver, const std::string& dos, const std::string& host) const {
    SCOPED_TRACE(dos);
    const auto found = resolver.FindOrdinaryFile(dos);
    if (host.empty())
      EXPECT_EQ(found, std::nullopt);
    else
      EXPECT_EQ(found, Host(host));
  }

  TempPrefix prefix_;
  fs::path c_ = prefix_.MapDrive('c');
  DriveMap map_;
};

TEST_F(ResolverTest, NamesResolveCaseInsensitively) {
  Write("mail/a.txt");
  Write("mail/表.txt");
  Write("mail/Mixed.Stx");
  Write("mail/sub/deep.txt");
  Write("log/todolst2.dat");
  const struct {
    std::string dos;
    int error;
    std::string host;  // relative to drive C:'s folder; "" for the root itself
  } rows[] = {
      {"C:\\MAIL\\A.TXT", 0, "mail/a.txt"},
      {"c:\\mail\\a.txt", 0, "mail/a.txt"},
      {"C:\\MAIL\\MIXED.STX", 0, "mail/Mixed.Stx"},
      {"C:\\MAIL\\" + kHyo + ".TXT", 0, "mail/表.txt"},  // two components, not three
      {"C:\\MAIL\\SUB\\DEEP.TXT", 0, "mail/sub/deep.txt"},
      {"C:/MAIL/SUB/DEEP.TXT", 0, "mail/sub/deep.txt"},
      {"C:\\LOG\\todolst2.dat", 0, "log/todolst2.dat"},
      {"C:\\MAIL\\.\\SUB\\..\\A.TXT", 0, "mail/a.txt"},
      {"C:\\..\\..\\MAIL\\A.TXT", 0, "mail/a.txt"},  // never above the drive root
      {"C:\\MAIL\\\\A.TXT", 0, "mail/a.txt"},
      {"C:\\MAIL\\A.TXT\0junk"s, 0, "mail/a.txt"},  // the name ends at a zero byte
      {"C:\\", 0, ""},
      {"C:\\MAIL\\", 0, "mail"},
      {"Q:\\MAIL\\A.TXT", 15, ""},
      {"C:\\NOMAIL\\A.TXT", 3, ""},
      {"C:\\MAIL\\A.TXT\\B.TXT", 3, ""},  // a file on the way
      {"C:\\MAIL\\B.TXT", 2, ""},
      {"C:\\MAIL\\" + kHyo, 2, ""},
      {"C:\\MAIL\\\x80.TXT", 2, ""},  // does not convert: cannot exist
  };
  DosNameResolver resolver(map_);
  for (const auto& row : rows) {
    SCOPED_TRACE(cp932::ToUtf8(row.dos));
    const auto result = resolver.Resolve(row.dos);
    EXPECT_EQ(CodeOf(result.error), row.error);
    if (row.error == 0) {
      EXPECT_EQ(result.hostPath, row.host.empty() ? c_.string() : Host(row.host));
    }
  }
}

TEST_F(ResolverTest, ExactNameComesBeforeOtherCases) {
  Write("mail/A.TXT", "upper");
  Write("mail/a.txt", "lower");
  Write("mail/b.txt");
  Write("mail/B.txt");
  DosNameResolver resolver(map_);
  EXPECT_EQ(resolver.Resolve("C:\\MAIL\\A.TXT").hostPath, Host("mail/A.TXT"));
  EXPECT_EQ(resolver.Resolve("C:\\MAIL\\a.txt").hostPath, Host("mail/a.txt"));
  // No exact name: the smallest host name of the same letters, every time.
  EXPECT_EQ(resolver.Resolve("C:\\MAIL\\B.TXT").hostPath, Host("mail/B.txt"));
}

TEST_F(ResolverTest, UncNames) {
  const auto share = prefix_.dir().MakeDir("dosdevices/unc/srv/data");
  prefix_.dir().Write("dosdevices/unc/srv/data/in/a.stx", "x");
  DosNameResolver resolver(map_);
  EXPECT_EQ(resolver.Resolve("\\\\SRV\\DATA\\IN\\A.STX").hostPath, (share / "in/a.stx").string());
  EXPECT_EQ(resolver.Resolve("\\\\SRV\\DATA\\..\\..\\IN\\A.STX").hostPath, (share / "in/a.stx").string());
  EXPECT_EQ(CodeOf(resolver.Resolve("\\\\SRV\\OTHER\\A.STX").error), 3);
  EXPECT_EQ(CodeOf(resolver.Resolve("\\\\SRV").error), 3);
  EXPECT_EQ(CodeOf(resolver.Resolve("\\\\SRV\\DATA\\IN\\B.STX").error), 2);
}

// "\\SRV\DATA" names the share itself: its text up to the last backslash is no parent folder that
// a later "\\SRV\OTHER" could share.
TEST_F(ResolverTest, AShareNameLeavesNoParentForAnotherShare) {
  const auto share = prefix_.dir().MakeDir("dosdevices/unc/srv/data");
  prefix_.dir().Write("dosdevices/unc/srv/data/a.stx", "x");
  DosNameResolver resolver(map_);
  EXPECT_EQ(resolver.Resolve("\\\\SRV\\DATA").hostPath, share.string());
  EXPECT_EQ(CodeOf(resolver.Resolve("\\\\SRV\\OTHER").error), 3);
  EXPECT_EQ(resolver.FindOrdinaryFile("\\\\SRV\\A.STX"), std::nullopt);
  EXPECT_EQ(resolver.Resolve("\\\\SRV\\DATA").hostPath, share.string());
  EXPECT_EQ(resolver.FindOrdinaryFile("\\\\SRV\\DATA\\A.STX"), (share / "a.stx").string());
}

TEST_F(ResolverTest, RelativeNamesFollowTheCurrentDirectory) {
  Write("work/a.txt");
  Write("work/sub/b.txt");
  Write("top.txt");
  const auto d = prefix_.MapDrive('d');
  prefix_.dir().Write("drives/d/d.txt", "x");
  ScopedCwd cwd(c_ / "work");
  DosNameResolver resolver(map_);
  EXPECT_EQ(resolver.CurrentDirectoryDos(), "C:\\work");
  const struct {
    std::string dos;
    std::string host;
  } rows[] = {
      {"A.TXT", Host("work/a.txt")},          {".\\SUB\\B.TXT", Host("work/sub/b.txt")},
      {"SUB\\..\\A.TXT", Host("work/a.txt")}, {"..\\TOP.TXT", Host("top.txt")},
      {"\\TOP.TXT", Host("top.txt")},       // the root of the current directory's drive
      {"C:A.TXT", Host("work/a.txt")},      // drive-relative on the current drive
      {"D:D.TXT", (d / "d.txt").string()},  // another drive: from its root
  };
  for (const auto& row : rows) {
    const auto result = resolver.Resolve(row.dos);
    EXPECT_EQ(CodeOf(result.error), 0) << row.dos;
    EXPECT_EQ(result.hostPath, row.host) << row.dos;
  }
  EXPECT_EQ(CodeOf(resolver.Resolve("B.TXT").error), 2);
  EXPECT_EQ(CodeOf(resolver.Resolve("NONE\\B.TXT").error), 3);
}

TEST_F(ResolverTest, ResolveParentKeepsThePatternOrNewName) {
  Write("mail/a.txt");
  DosNameResolver resolver(map_);
  std::string last;
  auto parent = resolver.ResolveParent("C:\\MAIL\\NEW*.TXT", &last);
  EXPECT_EQ(CodeOf(parent.error), 0);
  EXPECT_EQ(parent.hostPath, Host("mail"));
  EXPECT_EQ(last, "NEW*.TXT");
  EXPECT_EQ(CodeOf(resolver.ResolveParent("C:\\NONE\\X", &last).error), 3);
  EXPECT_EQ(CodeOf(resolver.ResolveParent("R:\\X", &last).error), 15);
}

TEST_F(ResolverTest, ExistenceTestCountsOrdinaryVisibleFilesOnly) {
  Write("mail/a.txt");
  const auto readOnly = Write("mail/ro.txt");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
  Write("mail/.hidden.txt");
  prefix_.dir().MakeDir("drives/c/mail/folder.txt");
  fs::create_symlink(c_ / "mail/a.txt", c_ / "mail/link.txt");
  fs::create_symlink(c_ / "mail/none.txt", c_ / "mail/dangling.txt");
  fs::create_symlink(c_ / "mail/loop2.txt", c_ / "mail/loop1.txt");
  fs::create_symlink(c_ / "mail/loop1.txt", c_ / "mail/loop2.txt");
  fs::create_directory_symlink(c_ / "mail/folder.txt", c_ / "mail/dirlink.txt");
  ::mkfifo((c_ / "mail/fifo.txt").c_str(), 0600);

  const struct {
    std::string dos;
    std::string host;  // "" when no ordinary file has the name
  } rows[] = {
      {"C:\\MAIL\\A.TXT", "mail/a.txt"},
      {"C:\\MAIL\\RO.TXT", "mail/ro.txt"},
      {"C:\\MAIL\\.HIDDEN.TXT", ""},
      {"C:\\MAIL\\FOLDER.TXT", ""},
      {"C:\\MAIL\\LINK.TXT", "mail/link.txt"},
      {"C:\\MAIL\\DANGLING.TXT", ""},
      {"C:\\MAIL\\LOOP1.TXT", ""},
      {"C:\\MAIL\\DIRLINK.TXT", ""},
      {"C:\\MAIL\\FIFO.TXT", ""},
      {"C:\\MAIL\\MISSING.TXT", ""},
      {"C:\\MAIL", ""},
      {"C:\\MAIL\\", ""},
      {"C:\\NONE\\A.TXT", ""},
      {"Q:\\MAIL\\A.TXT", ""},
  };
  // Once with the exact host names, once in upper case against them.
  for (bool exactFirst : {true, false}) {
    DosNameResolver resolver(map_);
    if (exactFirst) {
      EXPECT_TRUE(resolver.FindOrdinaryFile("C:\\MAIL\\a.txt"));
    }
    for (const auto& row : rows) {
      ExpectExistence(resolver, row.dos, row.host);
    }
  }
}

TEST_F(ResolverTest, ExistenceTestLooksPastAFolderOfTheExactName) {
  prefix_.dir().MakeDir("drives/c/mail/A.TXT");
  Write("mail/a.txt");
  DosNameResolver resolver(map_);
  EXPECT_EQ(resolver.FindOrdinaryFile("C:\\MAIL\\A.TXT"), Host("mail/a.txt"));
}

TEST_F(ResolverTest, ExistenceTestWithWildcards) {
  Write("mail/b.txt");
  Write("mail/a.txt");
  Write("mail/readme");
  Write("mail/.secret.txt");
  prefix_.dir().MakeDir("drives/c/mail/dir.txt");
  Write("empty/.only");
  const struct {
    std::string dos;
    std::string host;
  } rows[] = {
      {"C:\\MAIL\\*.*", "mail/a.txt"},  // the smallest name, for a stable answer
      {"C:\\MAIL\\*.TXT", "mail/a.txt"},
      {"C:\\MAIL\\B.*", "mail/b.txt"},
      {"C:\\MAIL\\?.TXT", "mail/a.txt"},
      {"C:\\MAIL\\READ*", "mail/readme"},
      {"C:\\MAIL\\README.*", "mail/readme"},
      {"C:\\MAIL\\D*.TXT", ""},  // only a folder matches
      {"C:\\MAIL\\S*.TXT", ""},
      {"C:\\MAIL\\*.SECRET.TXT", ""},  // hidden
      {"C:\\EMPTY\\*.*", ""},
      {"C:\\NONE\\*.*", ""},
  };
  DosNameResolver resolver(map_);
  for (const auto& row : rows) {
    ExpectExistence(resolver, row.dos, row.host);
  }
}

TEST_F(ResolverTest, AFolderIsListedOncePerResolver) {
  Write("mail/a.txt");
  DosNameResolver resolver(map_);
  EXPECT_TRUE(resolver.FindOrdinaryFile("C:\\MAIL\\A.TXT"));
  // Made after the listing: this resolver keeps what it read, a fresh one sees the file.
  Write("mail/b.txt");
  EXPECT_FALSE(resolver.FindOrdinaryFile("C:\\MAIL\\B.TXT"));
  EXPECT_TRUE(DosNameResolver(map_).FindOrdinaryFile("C:\\MAIL\\B.TXT"));
}

// A way that failed on what the resolver keeps (a listing it read, the drive map) fails again for
// every name below it, as the walk would, until a fresh resolver looks again.
TEST_F(ResolverTest, AWayThatFailedStaysFailedForTheResolver) {
  Write("mail/a.txt");
  prefix_.dir().MakeDir("unc-share");
  const struct {
    std::string dos;
    std::string later;  // another name in the same folder
    std::function<fs::path()> make;
  } rows[] = {{"C:\\NEW\\A.TXT", "C:\\NEW\\B.TXT", [&] { return Write("new/b.txt"); }},
              {"C:\\other\\a.txt", "C:\\other\\b.txt", [&] { return Write("other/b.txt"); }},
              {"C:\\MAIL\\SUB\\A.TXT", "C:\\MAIL\\SUB\\B.TXT", [&] { return Write("mail/sub/b.txt"); }},
              {"D:\\A.TXT", "d:\\B.TXT",
               [&] {
                 prefix_.MapDrive('d');
                 return prefix_.dir().Write("drives/d/b.txt", "x");
               }},
              {"\\\\SRV\\DATA\\A.TXT", "\\\\SRV\\DATA\\B.TXT", [&] {
                 prefix_.dir().MakeDir("dosdevices/unc/srv/data");
                 return prefix_.dir().Write("dosdevices/unc/srv/data/b.txt", "x");
               }}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dos);
    DosNameResolver resolver(map_);
    ASSERT_TRUE(resolver.FindOrdinaryFile("C:\\MAIL\\A.TXT"));  // the root is listed now
    EXPECT_EQ(resolver.FindOrdinaryFile(row.dos), std::nullopt);
    const fs::path made = row.make();
    EXPECT_EQ(resolver.FindOrdinaryFile(row.later), std::nullopt);
    EXPECT_NE(CodeOf(resolver.Resolve(row.later).error), 0);
    EXPECT_EQ(DosNameResolver(map_).FindOrdinaryFile(row.later), made.string());
  }
}

// 0xED 0x40 and 0xFA 0x5C are two code page 932 spellings of U+7E8A; the host has one name.
TEST_F(ResolverTest, EverySpellingOfAHostNameFindsItListedOrNot) {
  Write("mail/纊.txt");
  Write("mail/other.txt");
  const std::string spellings[] = {"\xED\x40.txt", "\xFA\x5C.txt", "\xED\x40.TXT", "\xFA\x5C.TXT"};
  for (bool listedFirst : {false, true}) {
    for (const auto& spelling : spellings) {
      SCOPED_TRACE(::testing::Message() << (listedFirst ? "listed first, " : "fresh, ") << spelling);
      DosNameResolver resolver(map_);
      // A name in another letter case than the host's makes the resolver list the folder.
      if (listedFirst) {
        ASSERT_TRUE(resolver.FindOrdinaryFile("C:\\MAIL\\OTHER.TXT"));
      }
      EXPECT_EQ(resolver.FindOrdinaryFile("C:\\MAIL\\" + spelling), Host("mail/纊.txt"));
      EXPECT_EQ(resolver.Resolve("C:\\MAIL\\" + spelling).hostPath, Host("mail/纊.txt"));
    }
  }
  // The same for a folder on the way.
  Write("纊/a.txt");
  DosNameResolver resolver(map_);
  ASSERT_TRUE(resolver.FindOrdinaryFile("C:\\MAIL\\OTHER.TXT"));
  ASSERT_EQ(resolver.Resolve("C:\\Mail").hostPath, Host("mail"));  // lists the root
  EXPECT_EQ(resolver.Resolve("C:\\\xED\x40\\A.TXT").hostPath, Host("纊/a.txt"));
  EXPECT_EQ(resolver.Resolve("C:\\\xFA\x5C\\A.TXT").hostPath, Host("纊/a.txt"));
}

// Every name resolves as it would alone: a folder walked under one spelling does not answer for
// another spelling that names a folder of its own.
TEST_F(ResolverTest, EachSpellingOfAFolderIsWalkedOnItsOwn) {
  Write("t4/Log/a.txt");
  Write("t4/LOG/a.txt");
  Write("t4/LOG/b.txt");
  DosNameResolver resolver(map_);
  ExpectExistence(resolver, "C:\\t4\\Log\\a.txt", "t4/Log/a.txt");
  ExpectExistence(resolver, "C:\\t4\\LOG\\b.txt", "t4/LOG/b.txt");
  ExpectExistence(resolver, "C:\\t4\\LOG\\a.txt", "t4/LOG/a.txt");
  ExpectExistence(resolver, "C:\\t4\\Log\\a.txt", "t4/Log/a.txt");
  ExpectExistence(resolver, "C:\\T4\\log\\B.TXT", "t4/LOG/b.txt");  // only LOG holds it
  EXPECT_EQ(resolver.Resolve("C:\\t4\\LOG").hostPath, Host("t4/LOG"));
}

TEST_F(ResolverTest, WineShortNamesLettersOfAnyCaseDotsAndDevices) {
  Write("Program Files/Long Folder Name/notes for sending.txt");
  Write("mail/ＡＢＣ.txt");
  Write("mail/Ωmega.txt");
  Write("mail/Фаил.txt");
  Write("mail/bad€.txt");
  Write("mail/PROG~FBU.TXT");  // a host name that looks made: its own exact name
  Write("dotdir/x.txt");
  Write("mail/NUL");
  Write("mail/con.txt");
  Write("mail/nul/x.txt");
  const struct {
    std::string dos;
    std::string host;  // "" for none
  } rows[] = {
      {"C:\\PROG~FBU\\LONG~ZAT\\NOTE~EFN.TXT", "Program Files/Long Folder Name/notes for sending.txt"},
      {"c:\\prog~fbu\\long folder name\\note~efn.txt",
       "Program Files/Long Folder Name/notes for sending.txt"},
      {"C:\\MAIL\\PROG~FBU.TXT", "mail/PROG~FBU.TXT"},
      {"C:\\PROG~FBX\\LONG~ZAT\\NOTE~EFN.TXT", ""},
      {"C:\\MAIL\\ａｂｃ.TXT", "mail/ＡＢＣ.txt"},
      {"C:\\MAIL\\ωMEGA.TXT", "mail/Ωmega.txt"},
      {"C:\\MAIL\\фАИЛ.TXT", "mail/Фаил.txt"},
      {"C:\\MAIL\\BAD_~413.TXT", "mail/bad€.txt"},
      {"C:\\DOTDIR.\\X.TXT", "dotdir/x.txt"},
      {"C:\\DOTDIR\\X.TXT. ", "dotdir/x.txt"},
      {"C:\\DOTDIR.\\X.TXT..", "dotdir/x.txt"},
      {"C:\\DOTDIR. .\\X.TXT", ""},  // a folder on the way loses one dot alone
      {"C:\\DOTDIR..\\X.TXT", ""},
      {"C:\\DOTDIR  \\X.TXT", ""},
      {"C:\\MAIL\\NUL", ""},
      {"C:\\MAIL\\CON.TXT", ""},
      {"C:\\MAIL\\NUL\\X.TXT", ""},
  };
  DosNameResolver resolver(map_);
  for (const auto& row : rows) ExpectExistence(resolver, cp932::FromUtf8(row.dos), row.host);
  EXPECT_EQ(CodeOf(resolver.Resolve("C:\\MAIL\\CON.TXT").error), 2);
  EXPECT_EQ(CodeOf(resolver.Resolve("C:\\MAIL\\NUL\\X.TXT").error), 3);
}

TEST(FolderListingTest, NamesCompareWithCaseIgnoredAsWineIgnoresIt) {
  const struct {
    std::string a, b;
    bool same;
  } rows[] = {
      {"a.txt", "A.TXT", true},
      {"Mixed.Stx", "mIXED.sTX", true},
      {"纊a", "纊A", true},  // a letter after a character whose last byte is a code page 932 lead
      {"表a", "表A", true},
      {"Ａ", "ａ", true},  // full-width letters have their case too
      {"é", "É", true},
      {"Ωф", "ωФ", true},
      {"a.txt", "a.txt ", false},
      {"ア", "ｱ", false},  // other widths are other letters
      {"", "", true},
      {"[", "{", false},  // not letters
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.a + " / " + row.b);
    EXPECT_EQ(SameHostNameNoCase(row.a, row.b), row.same);
    if (row.same) {
      EXPECT_EQ(HostNameHashNoCase(row.a), HostNameHashNoCase(row.b));
    }
  }
}

TEST(FolderListingTest, LooksUpEveryCaseVariant) {
  std::vector<FolderListing::Entry> entries;
  for (int i = 0; i < 100; ++i)
    entries.push_back({"f" + std::to_string(i), "F" + std::to_string(i), "", EntryKind::File});
  entries.push_back({"a.txt", "a.txt", "", EntryKind::File});
  entries.push_back({"A.TXT", "A.TXT", "", EntryKind::Folder});
  entries.push_back({"a.Txt", "a.Txt", "", EntryKind::Unchecked});
  entries.push_back({"纊a.txt", "\xFA\x5C\x61.txt", "____~ABC.TXT", EntryKind::File});
  FolderListing listing(std::move(entries));
  std::vector<std::string> found;
  listing.ForEachNoCase("A.txt", [&](FolderListing::Entry& entry) { found.push_back(entry.hostName); });
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"A.TXT", "a.Txt", "a.txt"}));
  int count = 0;
  listing.ForEachNoCase("f42", [&](FolderListing::Entry& entry) {
    EXPECT_EQ(entry.hostName, "f42");
    ++count;
  });
  EXPECT_EQ(count, 1);
  count = 0;
  listing.ForEachNoCase("纊A.TXT", [&](FolderListing::Entry& entry) {
    EXPECT_EQ(entry.hostName, "纊a.txt");
    ++count;
  });
  EXPECT_EQ(count, 1);
  count = 0;
  listing.ForEachShortName("____~abc.txt", [&](FolderListing::Entry& entry) {
    EXPECT_EQ(entry.hostName, "纊a.txt");
    ++count;
  });
  EXPECT_EQ(count, 1);
  listing.ForEachNoCase("B.TXT", [&](FolderListing::Entry&) { ADD_FAILURE(); });
  listing.ForEachShortName("A.TXT", [&](FolderListing::Entry&) { ADD_FAILURE(); });
  FolderListing().ForEachNoCase("A.TXT", [&](FolderListing::Entry&) { ADD_FAILURE(); });
}

TEST(FolderListingTest, ReadsHostNamesThatHaveADosName) {
  TempDir dir;
  dir.Write("plain.txt", "x");
  dir.Write("表.txt", "x");
  dir.Write("bad€.txt", "x");     // no code page 932 name: its short name
  dir.Write("back\\slash", "x");  // would read as two DOS components
  dir.MakeDir("sub");
  FolderListing listing = FolderListing::Read(dir.str());
  std::vector<std::string> dosNames;
  for (const auto& entry : listing.entries()) dosNames.push_back(entry.dosName);
  std::sort(dosNames.begin(), dosNames.end());
  EXPECT_EQ(dosNames, (std::vector<std::string>{"BAD_~413.TXT", "plain.txt", "sub", kHyo + ".txt"}));
  EXPECT_EQ(listing.error(), 0);
  const FolderListing none = FolderListing::Read((dir.path() / "none").string());
  EXPECT_TRUE(none.entries().empty());
  EXPECT_EQ(none.error(), ENOENT);
}

}  // namespace
}  // namespace ravelko
