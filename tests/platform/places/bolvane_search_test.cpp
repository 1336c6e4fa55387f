#include "platform/places/bolvane_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/wine_prefix_layout.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using testing::LayOutWinePrefix;
using testing::TempDir;

// The folders of the lists found, relative to `root`.
std::vector<std::string> Folders(const std::vector<FoundList>& found, const fs::path& root) {
  std::vector<std::string> folders;
  // Keeps the order of the search, so a comparison with the result checks order as well as
  // content. The path is shortened as text alone, without following links.
  for (const FoundList& list : found)
    folders.push_back(fs::path(list.folder).lexically_relative(root).string());
  return folders;
}

// Call this after the file's last write, since writing again would replace the time set here.
void SetModified(const fs::path& file, int secondsAgo) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

class BolvaneSearch : public ::testing::Test {
 protected:
  BolvaneSearch() { LayOutWinePrefix(prefix(), dir_.path() / "outside"); }
  fs::path prefix() const { return dir_.path() / "home/.wine"; }
  TempDir dir_;
};

TEST_F(BolvaneSearch, FindsTheListInAnyLetterCaseButNotInWindowsNorThroughALinkOut) {
  dir_.Write("home/.wine/drive_c/BOLVANE/LOG/TODOLST2.DAT", "x");
  dir_.Write("home/.wine/drive_c/windows/todolst2.dat", "decoy");
  dir_.Write("home/.wine/drive_c/windows/system32/todolst2.dat", "decoy");
  dir_.Write("outside/todolst2.dat", "reached only through the Documents link");
  fs::create_directories(dir_.path() / "home/.wine/drive_c/log-folder");
  dir_.Write("home/.wine/drive_c/log-folder/todolst2.dat/inner", "a folder named like the list");
  const std::vector<FoundList> found = FindTodoLists(prefix().string(), SearchBound{});
  EXPECT_EQ(Folders(found, prefix()), std::vector<std::string>{"drive_c/BOLVANE/LOG"});
  // Stops the test here on an empty result, before found[0] is read.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].prefix, prefix().string());
}

TEST_F(BolvaneSearch, ShallowListsFirstAndTheBoundsHold) {
  // The deep list is written first and "a" sorts before "z", so neither creation order nor name
  // order gives the expected result; only depth does.
  dir_.Write("home/.wine/drive_c/a/b/c/d/todolst2.dat", "deep");
  dir_.Write("home/.wine/drive_c/z/todolst2.dat", "shallow");
  EXPECT_EQ(Folders(FindTodoLists(prefix().string(), SearchBound{}), prefix()),
            (std::vector<std::string>{"drive_c/z", "drive_c/a/b/c/d"}));
  // drive_c's entries are depth 0: a/b/c/d holds entries of depth 4.
  EXPECT_EQ(Folders(FindTodoLists(prefix().string(), SearchBound{20000, 3}), prefix()),
            std::vector<std::string>{"drive_c/z"});
  EXPECT_EQ(Folders(FindTodoLists(prefix().string(), SearchBound{20000, 4}), prefix()).size(), 2u);
  // Entries looked at, in breadth-first name order: Program Files, a, users, windows (not entered),
  // z; then a/b, users/me, z/todolst2.dat, the eighth.
  EXPECT_EQ(FindTodoLists(prefix().string(), SearchBound{7, 6}).size(), 0u);
  EXPECT_EQ(FindTodoLists(prefix().string(), SearchBound{8, 6}).size(), 1u);
}

TEST_F(BolvaneSearch, PrefixesOfEveryPlaceInOrderAndTheNewestListWins) {
  // Laid out before games but expected after it: prefixes within one place come in name order.
  LayOutWinePrefix(dir_.path() / "home/.local/share/wineprefixes/office", dir_.path() / "outside2");
  LayOutWinePrefix(dir_.path() / "home/.local/share/wineprefixes/games", dir_.path() / "outside3");
  fs::create_directories(dir_.path() / "home/.local/share/wineprefixes/not-a-prefix");
  const fs::path old = dir_.Write("home/.wine/drive_c/BOLVANE/todolst2.dat", "old");
  const fs::path fresh =
      dir_.Write("home/.local/share/wineprefixes/office/drive_c/Bolvane/Log/todolst2.dat", "new");
  // The older list lies in the first prefix, so taking the first one found would fail below.
  SetModified(old, 3600);
  SetModified(fresh, 60);
  const std::vector<PrefixPlace> places = WinePrefixPlaces("", (dir_.path() / "home").string(), "");
  const fs::path home = dir_.path() / "home";
  std::vector<std::string> prefixes;
  for (const std::string& p : WinePrefixesAt(places))
    prefixes.push_back(fs::path(p).lexically_relative(home));
  EXPECT_EQ(prefixes, (std::vector<std::string>{".wine", ".local/share/wineprefixes/games",
                                                ".local/share/wineprefixes/office"}));
  const std::vector<FoundList> found = FindTodoListsAt(places, SearchBound{});
  ASSERT_EQ(found.size(), 2u);
  const FoundList* newest = NewestList(found);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->folder, fresh.parent_path().string());
  EXPECT_EQ(newest->prefix, (home / ".local/share/wineprefixes/office").string());
}

TEST_F(BolvaneSearch, AFolderThatCannotBeReadIsPassedOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  dir_.Write("home/.wine/drive_c/closed/todolst2.dat", "x");
  dir_.Write("home/.wine/drive_c/open/todolst2.dat", "x");
  // Done after the write, which needs access to the folder. "closed" also sorts before "open", so
  // a search that gave up there would miss the second list.
  fs::permissions(prefix() / "drive_c/closed", fs::perms::none);
  EXPECT_EQ(Folders(FindTodoLists(prefix().string(), SearchBound{}), prefix()),
            std::vector<std::string>{"drive_c/open"});
}

TEST_F(BolvaneSearch, TheProgramsFolderHoldsAListInAnyLetterCase) {
  // Shows that the laid-out prefix brings no match of its own, so the later true comes from the
  // file written next.
  EXPECT_FALSE(FolderHoldsTodoList(dir_.str()));
  dir_.Write("TodoLst2.DAT", "x");
  EXPECT_TRUE(FolderHoldsTodoList(dir_.str()));
  EXPECT_FALSE(FolderHoldsTodoList((dir_.path() / "missing").string()));
}

}  // namespace
}  // namespace ravelko
