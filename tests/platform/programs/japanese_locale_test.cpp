// The Japanese locale for Windows programs, built with the system's own localedef from its locale
// sources into a cache folder of the test's own.
#include "platform/programs/japanese_locale.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;

bool LocaleSourcesInstalled() {
  return fs::exists("/usr/share/i18n/locales/ja_JP") && fs::exists("/usr/share/i18n/charmaps/UTF-8.gz") &&
         (fs::exists("/usr/bin/localedef") || fs::exists("/bin/localedef"));
}

class JapaneseLocaleBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LocaleSourcesInstalled())
      GTEST_SKIP() << "localedef or the locale sources (package locales) are missing";
  }
  testing::TempDir home_;
  testing::ScopedEnv path_{"PATH", "/usr/bin:/bin"};
};

TEST_F(JapaneseLocaleBuild, BuildsOncePrivatelyAndAChildWithLocpathLoadsIt) {
  const std::string cache = (home_.path() / "cache" / "ravelko" / "locale").string();
  const Result<std::string> built = CachedJapaneseLocale(cache);
  ASSERT_TRUE(built.ok()) << built.failure().text;
  EXPECT_EQ(fs::path((*built)).parent_path(), fs::path(cache));
  struct stat info {};
  ASSERT_EQ(::stat(cache.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((*built).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u) << "the built locale is the user's own";
  // Only the finished build is left: no work folder beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(cache)) ++entries;
  EXPECT_EQ(entries, 1u);

  {
    // What the Wine child gets: our environment with LOCPATH naming the built locale.
    testing::ScopedEnv locpath("LOCPATH", (*built));
    EXPECT_TRUE(LocaleLoads(kJapaneseUtf8Locale, LC_ALL_MASK));
  }
  testing::ScopedEnv elsewhere("LOCPATH", home_.str());
  EXPECT_FALSE(LocaleLoads(kJapaneseUtf8Locale, LC_ALL_MASK)) << "the test would show nothing";

  // A second use takes the build that is there.
  const auto written = fs::last_write_time(fs::path((*built)) / "ja_JP.UTF-8" / "LC_CTYPE");
  const Result<std::string> again = CachedJapaneseLocale(cache);
  EXPECT_EQ((*again), (*built));
  EXPECT_EQ(fs::last_write_time(fs::path((*built)) / "ja_JP.UTF-8" / "LC_CTYPE"), written);
}

TEST_F(JapaneseLocaleBuild, WorkFolderOfAKilledBuildGoesAndOneOfABuildUnderWayStays) {
  const fs::path cache = home_.MakeDir("locale");
  const fs::path killed =
      home_.Write("locale/.build-Killed/ja_JP.UTF-8/LC_CTYPE", "half").parent_path().parent_path();
  fs::last_write_time(killed, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const fs::path underWay = home_.MakeDir("locale/.build-Running");
  ASSERT_TRUE(CachedJapaneseLocale(cache.string()).ok());
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(underWay));
}

TEST_F(JapaneseLocaleBuild, NoLocaledefOrNoCacheFolderIsNoLocaleAndSaysWhy) {
  {
    testing::ScopedEnv path("PATH", home_.str());
    const Result<std::string> built = CachedJapaneseLocale((home_.path() / "a").string());
    EXPECT_FALSE(built.ok());
    EXPECT_NE(built.failure().text.find("localedef"), std::string::npos) << built.failure().text;
  }
  // Not tried again by this process, even with localedef back on PATH.
  const Result<std::string> retried = CachedJapaneseLocale((home_.path() / "a").string());
  EXPECT_FALSE(retried.ok());

  home_.Write("file", "in the way");
  const Result<std::string> blocked = CachedJapaneseLocale((home_.path() / "file" / "locale").string());
  EXPECT_FALSE(blocked.ok());
  EXPECT_NE(blocked.failure().text.find("cache folder"), std::string::npos) << blocked.failure().text;
}

TEST_F(JapaneseLocaleBuild, CacheFolderClosedToTheUserIsNoLocale) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  const fs::path closed = home_.MakeDir("closed");
  fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
  const Result<std::string> built = CachedJapaneseLocale((closed / "locale").string());
  ASSERT_FALSE(built.ok());
  EXPECT_NE(built.failure().text.find("cache folder " + (closed / "locale").string()), std::string::npos)
      << built.failure().text;
  EXPECT_FALSE(fs::exists(closed / "locale"));
}

// A shared cache home (1777) in which another user (daemon) prepared ravelko/locale with a locale
// of theirs: it is never handed on, whichever folder of the way is theirs or open to others, and
// once the way is the user's own the locale is built there.
TEST_F(JapaneseLocaleBuild, ACacheFolderAnotherUserPreparedIsNeverHandedOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving folders to another user needs root";
  const passwd* daemon = ::getpwnam("daemon");
  if (daemon == nullptr) GTEST_SKIP() << "no user daemon";
  const uid_t other = daemon->pw_uid;
  const gid_t otherGroup = daemon->pw_gid;
  const fs::path shared = home_.MakeDir("shared");
  fs::permissions(shared, fs::perms(01777));
  const fs::path cache = shared / "ravelko" / "locale";
  const fs::path built = cache / ("glibc-" + std::string(::gnu_get_libc_version()));
  const fs::path planted = built / "ja_JP.UTF-8";
  fs::create_directories(planted);
  home_.Write(planted.lexically_relative(home_.path()) / "LC_CTYPE", "planted");
  const struct {
    const char* what;
    fs::path given;  // to daemon, or opened to others
    bool toOthers;
  } rows[] = {
      {"the program's folder in the cache home", shared / "ravelko", false},
      {"the locale folder", cache, false},
      {"the folder of this C library", built, false},
      {"the locale itself", planted, false},
      {"the locale folder open to others", cache, true},
  };
  for (const auto& row : rows) {
    for (const fs::path& each : {shared / "ravelko", cache, built, planted}) {
      ASSERT_EQ(::chown(each.c_str(), 0, 0), 0);
      fs::permissions(each, fs::perms(0755));
    }
    if (row.toOthers)
      fs::permissions(row.given, fs::perms(0777));
    else
      ASSERT_EQ(::chown(row.given.c_str(), other, otherGroup), 0);
    const Result<std::string> found = CachedJapaneseLocale(cache.string());
    EXPECT_FALSE(found.ok()) << row.what;
    EXPECT_NE(found.failure().text.find(row.given.string() + " is not used"), std::string::npos)
        << row.what << ": " << found.failure().text;
  }
}

// The notice that Windows editors start without Japanese names the cache folder, which comes from
// the environment: a terminal command in its name is shown as pictures, never sent.
TEST_F(JapaneseLocaleBuild, TheLocaleNoticeShowsControlCharactersAsPictures) {
  if (LocaleLoads(kJapaneseUtf8Locale, LC_ALL_MASK))
    GTEST_SKIP() << "the system's ja_JP.UTF-8 loads: no notice";
  const fs::path blocker = home_.Write("blocker", "a file where a folder would have to be");
  const std::string cacheHome = (blocker / "c\x1b]0;owned\x07").string();
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {  // the notice is said once per process: a process of its own
    ::dup2(pipeFds[1], 2);
    ::setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    ::setenv("LANG", "C.UTF-8", 1);
    // The plan builds nothing; the build that fails at the start says so.
    WithJapaneseLocaleBuilt(StartCommand{}, PlanWineLocale().buildIn);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  ::waitpid(pid, nullptr, 0);
  EXPECT_NE(said.find("Windows editors start without Japanese"), std::string::npos) << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
  EXPECT_EQ(said.find('\x07'), std::string::npos) << said;
  EXPECT_NE(said.find("c\u241b]0;owned\u2407"), std::string::npos) << said;
}

TEST_F(JapaneseLocaleBuild, EnvironmentGetsTheBuiltLocaleUnlessAJapaneseOneLoads) {
  testing::ScopedEnv cacheHome("XDG_CACHE_HOME", (home_.path() / "xdg").string());
  testing::ScopedEnv all("LC_ALL", std::nullopt);
  testing::ScopedEnv ctype("LC_CTYPE", std::nullopt);
  // No locale of the system loads, whichever ones the machine has generated.
  const std::string nowhere = home_.MakeDir("no-locales").string();
  std::optional<testing::ScopedEnv> locpath(std::in_place, "LOCPATH", nowhere);
  std::optional<testing::ScopedEnv> lang(std::in_place, "LANG", "en_US.UTF-8");
  const PlannedWineLocale planned = PlanWineLocale();
  const LocaleVariables english = planned.variables;
  ASSERT_EQ(english.size(), 2u);
  EXPECT_EQ(english[0], (std::pair<std::string, std::string>{"LC_ALL", "ja_JP.UTF-8"}));
  EXPECT_EQ(english[1].first, "LOCPATH");
  const std::string built = english[1].second;
  EXPECT_EQ(fs::path(built).parent_path(), home_.path() / "xdg" / "ravelko" / "locale");
  // The plan names where the locale is to be built, and builds nothing.
  EXPECT_EQ(planned.buildIn, (home_.path() / "xdg" / "ravelko" / "locale").string());
  EXPECT_FALSE(fs::exists(home_.path() / "xdg"));

  // Japanese named, but not generated: the built one all the same.
  lang.emplace("LANG", "ja_JP.UTF-8");
  EXPECT_EQ(PlanWineLocale().variables, english);
  // The start builds it where the plan said, and a plan after that has nothing left to build.
  StartCommand command;
  command.environment = english;
  EXPECT_EQ(WithJapaneseLocaleBuilt(command, planned.buildIn).environment, english);
  EXPECT_TRUE(fs::is_regular_file(fs::path(built) / "ja_JP.UTF-8" / "LC_CTYPE"));
  EXPECT_EQ(PlanWineLocale().buildIn, "");
  // Japanese that loads: the user's variables stay as they are.
  locpath.emplace("LOCPATH", built);
  EXPECT_TRUE(PlanWineLocale().variables.empty());
}

TEST_F(JapaneseLocaleBuild, AStartWhoseBuildFailsGetsTheUtf8CharacterTypeInstead) {
  testing::ScopedEnv all("LC_ALL", std::nullopt);
  testing::ScopedEnv ctype("LC_CTYPE", std::nullopt);
  testing::ScopedEnv lang("LANG", "C");
  // A file where the cache folder should be: no build can go there.
  const fs::path blocked = home_.Write("file", "in the way");
  StartCommand command;
  command.argv = {"/usr/bin/wine", "notepad.exe"};
  command.environment = {{"WINEPREFIX", "/p"}, {"LC_ALL", "ja_JP.UTF-8"}, {"LOCPATH", "/x"}};
  const StartCommand ready = WithJapaneseLocaleBuilt(command, (blocked / "locale").string());
  EXPECT_EQ(ready.argv, command.argv);
  EXPECT_EQ(ready.environment, (LocaleVariables{{"WINEPREFIX", "/p"}, {"LC_CTYPE", "C.UTF-8"}}));
}

}  // namespace
}  // namespace ravelko
