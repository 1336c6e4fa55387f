/*
 * Runs MakePrivateFolders on real folders under a temporary directory and checks three outcomes:
 * missing levels are made, usable folders are left as they are, and a blocked or relative path is
 * refused. The result converts to bool and carries an errno value in error().
 */
#include "platform/places/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using ravelko::testing::TempDir;

// Made under a umask that leaves the owner's bits alone, each new folder is the user's only.
TEST(MakePrivateFolders, MissingFoldersAreMadeForTheUserOnly) {
  TempDir dir;
  const mode_t oldMask = ::umask(022);
  EXPECT_TRUE(MakePrivateFolders(dir.str() + "/a/b/c/"));
  ::umask(oldMask);
  // Each level is checked, since a call that set only the last folder's mode would leave a and a/b
  // at 0755 under this umask.
  for (const char* folder : {"a", "a/b", "a/b/c"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(fs::status(dir.path() / folder).permissions(), fs::perms(0700));
  }
}

TEST(MakePrivateFolders, ExistingFoldersAndLinkedOnesKeepTheirMode) {
  TempDir dir;
  const fs::path open = dir.MakeDir("open");
  fs::permissions(open, fs::perms(0755));
  fs::create_directory_symlink(open, dir.path() / "link");
  EXPECT_TRUE(MakePrivateFolders(open.string()));
  EXPECT_TRUE(MakePrivateFolders((dir.path() / "link").string()));
  EXPECT_TRUE(MakePrivateFolders((dir.path() / "link" / "new").string()));
  EXPECT_EQ(fs::status(open).permissions(), fs::perms(0755));
  // Made through the link, so the new folder appears in the link's target.
  EXPECT_TRUE(fs::is_directory(open / "new"));
}

TEST(MakePrivateFolders, AnythingElseInTheWayIsLeftAlone) {
  TempDir dir;
  const fs::path file = dir.Write("file", "x");
  fs::create_directory_symlink(dir.path() / "gone", dir.path() / "dangling");
  EXPECT_FALSE(MakePrivateFolders(file.string()));
  EXPECT_EQ(MakePrivateFolders(file.string()).error(), ENOTDIR);
  EXPECT_FALSE(MakePrivateFolders((file / "below").string()));
  EXPECT_EQ(MakePrivateFolders((file / "below").string()).error(), ENOTDIR);
  EXPECT_FALSE(MakePrivateFolders((dir.path() / "dangling").string()));
  // Creating through the dangling link would have made its target.
  EXPECT_FALSE(fs::exists(dir.path() / "gone"));
  EXPECT_FALSE(MakePrivateFolders("relative/missing"));
  EXPECT_EQ(MakePrivateFolders("relative/missing").error(), EINVAL);
  EXPECT_FALSE(fs::exists("relative"));
  EXPECT_FALSE(MakePrivateFolders(""));
}

}  // namespace
}  // namespace ravelko
