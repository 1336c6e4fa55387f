/*
 * Checks the text handling of host paths (splitting, joining, telling them from DOS names, making
 * them absolute) and the FNV-1a hash. The path rows are plain strings, and the working folder is
 * passed in as an argument, so no row depends on where the test runs.
 */
#include "text/host_path.h"

#include <gtest/gtest.h>

#include "text/fnv1a.h"

namespace ravelko {
namespace {

// The cut is at the last slash. The root keeps its slash as folder, a path without a slash lies in
// ".", and a closing slash leaves an empty base name.
TEST(HostPath, FolderAndBaseName) {
  const struct {
    const char* path;
    const char* folder;
    const char* base;
  } rows[] = {
      {"/opt/ravelko/ravelko", "/opt/ravelko", "ravelko"},
      {"/ravelko", "/", "ravelko"},
      {"ravelko", ".", "ravelko"},
      {"/opt/ravelko/", "/opt/ravelko", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(HostFolderOf(row.path), row.folder) << row.path;
    EXPECT_EQ(HostBaseName(row.path), row.base) << row.path;
  }
}

TEST(HostPath, JoinHostPutsOneSlashBetween) {
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } rows[] = {
      {"/home/me", "ravelko.ini", "/home/me/ravelko.ini"},
      {"/home/me/", "ravelko.ini", "/home/me/ravelko.ini"},
      {"/", "todolst2.dat", "/todolst2.dat"},
      {"", "a", "/a"},
      {"/a", "", "/a/"},
      {"/a//", "b", "/a//b"},  // what the folder holds is kept as it stands
  };
  for (const auto& row : rows) EXPECT_EQ(JoinHost(row.folder, row.name), row.joined) << row.folder;
}

TEST(HostPath, IsHostPathOnlyWithALeadingSlash) {
  const struct {
    const char* name;
    bool host;
  } rows[] = {
      {"/usr/bin/gedit", true}, {"/", true},         {"C:\\ED.EXE", false}, {"\\ED", false},
      {"gedit", false},         {"c:/tools", false}, {"", false},           {"\\\\srv\\share", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsHostPath(row.name), row.host) << row.name;
}

// What Wine is handed as WINEPREFIX must be absolute ("wp" is refused as "not an absolute path").
TEST(HostPath, AbsoluteAgainstTheWorkingFolder) {
  // Leading "." parts go together with their extra slashes, so ".//./wp" becomes "wp" before
  // joining. ".." stays, because dropping it as text could name another folder when the one before
  // it is a symbolic link.
  const struct {
    const char* path;
    const char* working;
    const char* absolute;
  } rows[] = {
      {"wp", "/home/u", "/home/u/wp"},
      {"wp/", "/home/u/", "/home/u/wp/"},
      {"./wp", "/home/u", "/home/u/wp"},
      {".//./wp", "/home/u", "/home/u/wp"},
      {"../wp", "/home/u", "/home/u/../wp"},
      {".", "/home/u", "/home/u"},
      {"", "/home/u", "/home/u"},
      {"wp", "/", "/wp"},
      {"/opt/wp", "/home/u", "/opt/wp"},
      {"/", "/home/u", "/"},
  };
  for (const auto& row : rows) EXPECT_EQ(AbsoluteHostPath(row.path, row.working), row.absolute) << row.path;
}

// The published FNV-1a 64-bit values: lock file names must not change between versions.
TEST(Fnv1a64, KnownValuesAndTheMappedForm) {
  // An empty text mixes nothing in, so the result is the hash's starting value.
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ULL);
  // The mapping is applied to each byte before it is hashed: 'F' (0x46) | 0x20 is 'f' (0x66), so
  // both spellings hash alike.
  EXPECT_EQ(Fnv1a64("FOOBAR", [](char c) { return static_cast<char>(c | 0x20); }), Fnv1a64("foobar"));
}

}  // namespace
}  // namespace ravelko
