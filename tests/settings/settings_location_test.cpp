#include "settings/settings_location.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/common/cp932_convert.h"
#include "platform/places/platform_error.h"
#include "platform/programs/program_path.h"
#include "settings/ravelko_settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
namespace keys = ravelko::settings;
using ravelko::testing::ScopedCurrentDirectory;
using ravelko::testing::ScopedEnv;
using ravelko::testing::Slurp;
using ravelko::testing::TempDir;
using ravelko::testing::TempPrefix;

// is_empty throws on a missing path and accepts an empty regular file, so the folder is asked for
// first. A true answer also proves that the folder is still there.
bool IsEmptyFolder(const fs::path& path) {
  return fs::is_directory(path) && fs::is_empty(path);
}

// The text of the error one write raises; empty when it is written.
std::string WriteError(const SettingsLocation& location) {
  SettingsStore store(location.hostPath, location.dosName, location.folder);
  try {
    store.WriteInteger(keys::kSection, "FormLeft", 7);
  } catch (const ProfileWriteError& e) {
    return e.text();
  }
  return {};
}

// The settings file in a config folder, as the choice of place gives it.
SettingsLocation InConfigFolder(const DriveMap& map, const std::string& folder) {
  // SettingsLocationIn gives the names; the mark that lets the store make the folder is set here,
  // without going through the choice of place.
  SettingsLocation location = SettingsLocationIn(map, folder);
  location.folder = SettingsFolder::kMadeOnFirstWrite;
  return location;
}

// The name is joined as it stands to a message in CP932, so the result is compared byte for byte
// with the error's text.
std::string WriteErrorText(const std::string& dosName) {
  return dosName + cp932::Literal(" に書き込めません");
}

// --- Naming -------------------------------------------------------------------------------------

TEST(SettingsLocation, BesideTheProgramOnAMappedDrive) {
  TempPrefix prefix;
  auto drive = prefix.MapDrive('c');
  fs::create_directories(drive / "Tools" / "ravelko");
  DriveMap map(prefix.dosdevices().string());
  // The last "ravelko" is the program file, so its parent is the folder that counts. In the DOS
  // name the folders are in upper case, while the file name keeps its case.
  SettingsLocation location = BesideProgramLocation(map, (drive / "Tools" / "ravelko" / "ravelko").string());
  EXPECT_EQ(location.hostPath, (drive / "Tools" / "ravelko" / "ravelko.ini").string());
  EXPECT_EQ(location.dosName, "C:\\TOOLS\\RAVELKO\\ravelko.ini");
}

TEST(SettingsLocation, ProgramAtTheHostRoot) {
  TempPrefix prefix;
  DriveMap map(prefix.dosdevices().string());
  // The program's folder is "/" itself, so the separator must not be doubled in either name.
  SettingsLocation location = BesideProgramLocation(map, "/ravelko");
  EXPECT_EQ(location.hostPath, "/ravelko.ini");
  EXPECT_EQ(location.dosName, "Z:\\ravelko.ini");
}

TEST(SettingsLocation, ConfigFolderIsNamedLikeTheProgramFolder) {
  TempPrefix prefix;
  DriveMap map(prefix.dosdevices().string());
  // Takes the folder itself, where BesideProgramLocation takes the path of the program in it.
  SettingsLocation location = SettingsLocationIn(map, "/home/user/.config/ravelko");
  EXPECT_EQ(location.hostPath, "/home/user/.config/ravelko/ravelko.ini");
  EXPECT_EQ(location.dosName, "Z:\\HOME\\USER\\.CONFIG\\RAVELKO\\ravelko.ini");
}

// The DOS name is a short text: a deep folder cuts it at 255 bytes; the host path stays whole.
TEST(SettingsLocation, DosNameIsCutAsAShortText) {
  TempPrefix prefix;
  DriveMap map(prefix.dosdevices().string());
  // The full DOS name would have 3 + 120 + 1 + 120 + 1 + 11 = 256 bytes, counting "Z:\" and
  // "ravelko.ini", which is just one more than fits.
  std::string deep = "/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/prog";
  SettingsLocation location = BesideProgramLocation(map, deep);
  EXPECT_EQ(location.dosName.size(), 255u);
  EXPECT_EQ(location.hostPath, "/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/ravelko.ini");
}

// --- The rules ----------------------------------------------------------------------------------

TEST(ChooseSettingsPlaceTest, BesideTheProgramUnlessItsFolderIsClosedToTheUser) {
  struct Case {
    SettingsPlaceFacts facts;
    SettingsPlace place;
  };
  const Case cases[] = {
      {{false, false, true}, SettingsPlace::kConfigFolder},  // installed: read-only folder, no file
      {{false, true, true}, SettingsPlace::kBesideProgram},  // portable copy, first start
      {{true, false, true}, SettingsPlace::kBesideProgram},  // a file there is used, even read-only
      {{true, true, true}, SettingsPlace::kBesideProgram},
      {{false, false, false}, SettingsPlace::kBesideProgram},  // no config folder: as before
      {{true, false, false}, SettingsPlace::kBesideProgram},
      {{false, true, false}, SettingsPlace::kBesideProgram},
      // Run from the folder it was installed into: the config folder, even for root, who may write
      // there, and whatever "ravelko.ini" stands beside it.
      {{false, true, true, true}, SettingsPlace::kConfigFolder},
      {{true, true, true, true}, SettingsPlace::kConfigFolder},
      {{true, false, true, true}, SettingsPlace::kConfigFolder},
      {{false, true, false, true}, SettingsPlace::kBesideProgram},  // no config folder: as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.facts.fileBesideProgram) + std::to_string(c.facts.programFolderWritable) +
                 std::to_string(c.facts.haveConfigFolder) + std::to_string(c.facts.installedCopy));
    EXPECT_EQ(ChooseSettingsPlace(c.facts), c.place);
  }
}

TEST(ConfigSettingsFolderTest, AbsoluteXdgConfigHomeElseTheHomesConfigFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  };
  // An absolute XDG value is enough without a home. An empty result means that there is no config
  // folder, and "/" gives "/ravelko" without a doubled slash.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/ravelko"},
      {"/cfg/", "/home/u", "/cfg/ravelko"},
      {nullptr, "/home/u", "/home/u/.config/ravelko"},
      {"", "/home/u", "/home/u/.config/ravelko"},
      {"rel/cfg", "/home/u", "/home/u/.config/ravelko"},  // relative: ignored
      {"~/cfg", "/home/u", "/home/u/.config/ravelko"},    // no shell here to expand it
      {"/cfg", "", "/cfg/ravelko"},
      {nullptr, "home/u", ""},  // neither is absolute: no config folder
      {nullptr, "", ""},
      {"/", "/home/u", "/ravelko"},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so an unset value gets a text of its
    // own.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " | " + c.home);
    EXPECT_EQ(ConfigSettingsFolder(c.xdg, c.home), c.folder);
  }
}

TEST(ConfigSettingsFolderTest, FromTheEnvironment) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(UserConfigSettingsFolder(), "/xdg/ravelko");
  }
  // Unset here, so that the home folder decides even if whoever runs the tests has the variable
  // set.
  ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(UserConfigSettingsFolder(), "/home/someone/.config/ravelko");
}

TEST(ConfigSettingsFolderTest, HomeUnsetComesFromThePasswordDatabase) {
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  const std::string folder = UserConfigSettingsFolder();
  // The home depends on the account running the tests, so the form of the path is checked and not
  // its value. The assertion has to stop the test here, as front() on an empty string is
  // undefined.
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_TRUE(folder.ends_with("/.config/ravelko")) << folder;
}

// --- The place on real folders ------------------------------------------------------------------

bool IsRoot() {
  return ::geteuid() == 0;
}

// A program in its own folder inside a temporary tree, with a home and a working folder beside it.
class ProgramFolder : public ::testing::Test {
 protected:
  fs::path programFolder() const { return dir_.path() / "opt" / "ravelko"; }
  // Just a path: SetUp makes the folder but puts no program in it.
  std::string program() const { return (programFolder() / "ravelko").string(); }
  fs::path home() const { return dir_.path() / "home"; }
  // SetUp leaves this folder and ".config" unmade, so tests can tell by their absence that nothing
  // was written there.
  std::string configFolder() const { return (home() / ".config" / "ravelko").string(); }
  // 0555 still lets the user enter and list the folder, so a file in it can be found; it is new
  // entries that are stopped.
  void MakeProgramFolderReadOnly() const { fs::permissions(programFolder(), fs::perms(0555)); }
  // Depends on the files and modes on disk at the time of the call, so a test has to prepare them
  // first.
  SettingsLocation Location() const { return SettingsLocationFor(map_, program(), configFolder()); }

  void SetUp() override {
    fs::create_directories(programFolder());
    fs::create_directories(home());
  }

  TempDir dir_;
  TempPrefix prefix_;
  // Initialised from prefix_, so it has to stay declared after it.
  DriveMap map_{prefix_.dosdevices().string()};
};

TEST_F(ProgramFolder, WritableFolderKeepsTheSettingsBesideTheProgram) {
  const SettingsLocation location = Location();
  EXPECT_EQ(location.hostPath, (programFolder() / "ravelko.ini").string());
  EXPECT_EQ(WriteError(location), "");
  // Looked at after the write, so a config folder made on the side would show.
  EXPECT_FALSE(fs::exists(home() / ".config"));
}

TEST_F(ProgramFolder, ReadOnlyFolderWithoutTheFileSendsTheSettingsToTheConfigFolder) {
  if (IsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  MakeProgramFolderReadOnly();
  const SettingsLocation location = Location();
  EXPECT_EQ(location.hostPath, configFolder() + "/ravelko.ini");
  EXPECT_EQ(location.dosName, SettingsLocationIn(map_, configFolder()).dosName);
  // The folder does not exist yet, and the location leaves making it to the first write.
  EXPECT_EQ(location.folder, SettingsFolder::kMadeOnFirstWrite);
  EXPECT_EQ(WriteError(location), "");
  EXPECT_EQ(Slurp(location.hostPath), "[Ravelko]\r\nFormLeft=7\r\n");
  // Not even a temporary file may be left beside the program.
  EXPECT_TRUE(IsEmptyFolder(programFolder()));
}

// An installed copy read-only for everyone, its settings file too: the write error as for any
// read-only file, and nothing written anywhere else.
TEST_F(ProgramFolder, ReadOnlyFileInAReadOnlyFolderRefusesTheWrite) {
  const std::string before = "[Ravelko]\r\nFormLeft=5\r\n";
  dir_.Write("opt/ravelko/ravelko.ini", before);
  fs::permissions(programFolder() / "ravelko.ini", fs::perms(0444));
  MakeProgramFolderReadOnly();
  const SettingsLocation location = Location();
  // The file's presence settles the place before the closed folder counts. The write then has to
  // fail rather than turn to the config folder, which would leave the user with two settings
  // files.
  EXPECT_EQ(location.hostPath, (programFolder() / "ravelko.ini").string());
  EXPECT_EQ(WriteError(location), WriteErrorText(BesideProgramLocation(map_, program()).dosName));
  EXPECT_EQ(Slurp(programFolder() / "ravelko.ini"), before);
  EXPECT_FALSE(fs::exists(home() / ".config"));
}

TEST_F(ProgramFolder, FirstWriteMakesTheConfigFolderForTheUserOnly) {
  const SettingsLocation location = InConfigFolder(map_, configFolder());
  // Under this mask a folder made with mode 0777 would come out as 0755, so 0700 below shows that
  // the store asks for the narrow mode itself. The mask belongs to the whole process and is put
  // back before the checks.
  const mode_t oldMask = ::umask(022);
  EXPECT_EQ(WriteError(location), "");
  ::umask(oldMask);
  // Both levels are new, as SetUp made home() alone, and both have to be closed to others.
  EXPECT_EQ(fs::status(home() / ".config").permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(configFolder()).permissions(), fs::perms(0700));
  EXPECT_EQ(Slurp(location.hostPath), "[Ravelko]\r\nFormLeft=7\r\n");
}

TEST_F(ProgramFolder, AnExistingConfigFolderKeepsItsMode) {
  fs::create_directories(configFolder());
  // Wider than the 0700 of a new folder, so a store that set the mode on each write would be
  // noticed.
  fs::permissions(configFolder(), fs::perms(0755));
  EXPECT_EQ(WriteError(InConfigFolder(map_, configFolder())), "");
  EXPECT_EQ(fs::status(configFolder()).permissions(), fs::perms(0755));
}

// The program's own folder is never made again: gone, the write is refused.
// The installed copy: the program's folder, writable (as /usr/bin is for root) and holding a
// "ravelko.ini" of its own, is neither read nor written; the user's config folder is.
TEST_F(ProgramFolder, AnInstalledCopyKeepsTheSettingsInTheConfigFolder) {
  dir_.Write("opt/ravelko/ravelko.ini", "[Ravelko]\r\nEditor=c:\\left\\by\\root.exe\r\n");
  const SettingsLocation installed =
      SettingsLocationFor(map_, program(), configFolder(), programFolder().string());
  EXPECT_EQ(installed.hostPath, configFolder() + "/ravelko.ini");
  EXPECT_EQ(installed.folder, SettingsFolder::kMadeOnFirstWrite);
  // The same folder by another name (a link to it) is the install folder too.
  fs::create_directory_symlink(programFolder(), dir_.path() / "bin");
  EXPECT_EQ(SettingsLocationFor(map_, program(), configFolder(), (dir_.path() / "bin").string()).hostPath,
            configFolder() + "/ravelko.ini");
  // A copy elsewhere keeps the rule of a portable copy.
  EXPECT_EQ(SettingsLocationFor(map_, program(), configFolder(), home().string()).hostPath,
            (programFolder() / "ravelko.ini").string());
  EXPECT_EQ(SettingsLocationFor(map_, program(), configFolder()).hostPath,
            (programFolder() / "ravelko.ini").string());
}

// The program's own folder is never made again: gone, the write is refused.
TEST_F(ProgramFolder, AProgramFolderThatIsGoneIsNotMadeAgain) {
  const SettingsLocation location = Location();
  EXPECT_EQ(location.folder, SettingsFolder::kExisting);
  // The location is taken while the folder still exists, as by a program whose folder is removed
  // while it runs.
  fs::remove_all(programFolder());
  EXPECT_EQ(WriteError(location), WriteErrorText(location.dosName));
  EXPECT_FALSE(fs::exists(programFolder()));
}

// Reading makes nothing: a start that is never closed leaves no folder behind.
TEST_F(ProgramFolder, ReadingMakesNoConfigFolder) {
  const SettingsLocation location = InConfigFolder(map_, configFolder());
  SettingsStore store(location.hostPath, location.dosName, location.folder);
  EXPECT_EQ(store.ReadString(keys::kSection, "Editor", "notepad.exe"), "notepad.exe");
  EXPECT_FALSE(fs::exists(home() / ".config"));
}

// --- Bad XDG_CONFIG_HOME values, from the environment to the write -----------------------------

class BadConfigHome : public ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body as well.
    if (IsRoot()) GTEST_SKIP() << "root writes into read-only folders";
    // With this folder closed and no settings file in it, the choice falls on the config folder;
    // otherwise XDG_CONFIG_HOME would not matter to these tests.
    MakeProgramFolderReadOnly();
  }
  // The location the running user gets with HOME at home() and XDG_CONFIG_HOME at xdg.
  SettingsLocation LocationWith(const std::string& xdg) const {
    // The variables are needed while the location is worked out; a later write goes by the paths
    // it holds.
    ScopedEnv homeVar("HOME", home().string());
    ScopedEnv xdgVar("XDG_CONFIG_HOME", xdg);
    return SettingsLocationFor(map_, program(), UserConfigSettingsFolder());
  }
};

TEST_F(BadConfigHome, RelativeValueIsIgnoredAndNothingIsMadeBelowTheWorkingFolder) {
  const fs::path work = dir_.MakeDir("work");
  // An empty working folder, so that "cfg" taken relative to it would leave something to find.
  ScopedCurrentDirectory cd(work);
  const SettingsLocation location = LocationWith("cfg");
  EXPECT_EQ(location.hostPath, configFolder() + "/ravelko.ini");
  EXPECT_EQ(WriteError(location), "");
  EXPECT_TRUE(IsEmptyFolder(work));
  EXPECT_TRUE(fs::is_regular_file(location.hostPath));
}

TEST_F(BadConfigHome, RelativeValueWithAHomeClosedToTheUserNamesTheFile) {
  const fs::path work = dir_.MakeDir("work");
  ScopedCurrentDirectory cd(work);
  // Closed before the first write, so ".config" cannot be made. The error still has to name the
  // file below home(), not one below "cfg".
  fs::permissions(home(), fs::perms(0555));
  const SettingsLocation location = LocationWith("cfg");
  EXPECT_EQ(WriteError(location), WriteErrorText(SettingsLocationIn(map_, configFolder()).dosName));
  EXPECT_TRUE(IsEmptyFolder(work));
  EXPECT_TRUE(IsEmptyFolder(home()));
}

TEST_F(BadConfigHome, ValueNamingAFileNamesTheSettingsFile) {
  const fs::path file = dir_.Write("not-a-folder", "keep");
  const SettingsLocation location = LocationWith(file.string());
  // The value is absolute, so it is taken although it names a regular file. No folder can be made
  // below a file, and the write fails without falling back to home().
  EXPECT_EQ(location.hostPath, file.string() + "/ravelko/ravelko.ini");
  EXPECT_EQ(WriteError(location),
            WriteErrorText(SettingsLocationIn(map_, file.string() + "/ravelko").dosName));
  EXPECT_EQ(Slurp(file), "keep");
  EXPECT_TRUE(IsEmptyFolder(programFolder()));
}

TEST_F(BadConfigHome, ValueNamingAFolderClosedToTheUserNamesTheSettingsFile) {
  const fs::path closed = dir_.MakeDir("closed");
  // The folder can be entered but takes no new entry, so making "ravelko" in it fails. Both
  // folders are checked afterwards to show that the settings did not go elsewhere.
  fs::permissions(closed, fs::perms(0555));
  const SettingsLocation location = LocationWith(closed.string());
  EXPECT_EQ(WriteError(location),
            WriteErrorText(SettingsLocationIn(map_, (closed / "ravelko").string()).dosName));
  EXPECT_TRUE(IsEmptyFolder(closed));
  EXPECT_TRUE(IsEmptyFolder(programFolder()));
}

// A settings folder that links to someone else's folder is written as a linked "ravelko.ini" beside
// the program is: through the link, where the user may write there, and refused where not.
TEST_F(BadConfigHome, LinkedSettingsFolderFollowsTheRulesOfTheFileBesideTheProgram) {
  // This folder belongs to whoever runs the tests; its modes play the part of the other user's
  // refusal.
  const fs::path others = dir_.MakeDir("other-user/.config/ravelko");
  const std::string before = "[Ravelko]\r\nEditor=vi\r\n";
  dir_.Write("other-user/.config/ravelko/ravelko.ini", before);
  const fs::path xdg = dir_.MakeDir("xdg");
  fs::create_directory_symlink(others, xdg / "ravelko");

  // The file's mode can still be changed after this, since chmod asks for ownership of the file
  // and not for write access to its folder.
  fs::permissions(others, fs::perms(0555));
  fs::permissions(others / "ravelko.ini", fs::perms(0444));
  const SettingsLocation location = LocationWith(xdg.string());
  EXPECT_EQ(WriteError(location), WriteErrorText(location.dosName));
  EXPECT_EQ(Slurp(others / "ravelko.ini"), before);
  EXPECT_TRUE(fs::is_symlink(xdg / "ravelko"));

  // Shared with the user: written in place, the link kept.
  fs::permissions(others, fs::perms(0755));
  fs::permissions(others / "ravelko.ini", fs::perms(0644));
  // The same location serves again: WriteError builds a new store, which meets the new modes. The
  // added key goes after Editor, and that line stays as it was.
  EXPECT_EQ(WriteError(location), "");
  EXPECT_EQ(Slurp(others / "ravelko.ini"), "[Ravelko]\r\nEditor=vi\r\nFormLeft=7\r\n");
  EXPECT_TRUE(fs::is_symlink(xdg / "ravelko"));
}

TEST_F(BadConfigHome, DanglingLinkInPlaceOfTheSettingsFolderRefusesTheWrite) {
  const fs::path xdg = dir_.MakeDir("xdg");
  // A symlink may be made without its target. The write must neither make "gone" through the link
  // nor put a real folder in the link's place.
  fs::create_directory_symlink(dir_.path() / "gone", xdg / "ravelko");
  const SettingsLocation location = LocationWith(xdg.string());
  EXPECT_EQ(WriteError(location), WriteErrorText(location.dosName));
  EXPECT_FALSE(fs::exists(dir_.path() / "gone"));
  EXPECT_TRUE(fs::is_symlink(xdg / "ravelko"));
}

// --- Places another user could have prepared ----------------------------------------------------

TEST(RefusePrivatePlaceTest, NeitherYoursNorRootsOrWritableByOthersIsRefused) {
  constexpr uid_t kUser = 1000;
  using Entry = std::optional<OwnerAndMode>;
  const struct {
    const char* what;
    Entry folder, file;
    SettingsRefusal refusal;
  } rows[] = {
      {"nothing there yet", std::nullopt, std::nullopt, SettingsRefusal::kNone},
      {"the user's own folder, no file yet", OwnerAndMode{kUser, 040700}, std::nullopt,
       SettingsRefusal::kNone},
      {"the user's own folder and file", OwnerAndMode{kUser, 040755}, OwnerAndMode{kUser, 0100644},
       SettingsRefusal::kNone},
      {"an installed copy: root's folder and file", OwnerAndMode{0, 040755}, OwnerAndMode{0, 0100644},
       SettingsRefusal::kNone},
      {"another user's folder", OwnerAndMode{1001, 040755}, std::nullopt, SettingsRefusal::kFolderNotYours},
      {"another user's folder, the user's file", OwnerAndMode{1001, 040777}, OwnerAndMode{kUser, 0100600},
       SettingsRefusal::kFolderNotYours},
      {"a folder the group may write", OwnerAndMode{kUser, 040775}, std::nullopt,
       SettingsRefusal::kFolderOpenToOthers},
      {"a folder anyone may write, sticky or not", OwnerAndMode{0, 041777}, std::nullopt,
       SettingsRefusal::kFolderOpenToOthers},
      {"another user's file in the user's folder", OwnerAndMode{kUser, 040755}, OwnerAndMode{1001, 0100644},
       SettingsRefusal::kFileNotYours},
      {"a file anyone may write, in a folder anyone may enter", OwnerAndMode{kUser, 040755},
       OwnerAndMode{kUser, 0100666}, SettingsRefusal::kFileOpenToOthers},
      {"a file the group may write, in a folder the group may enter", OwnerAndMode{kUser, 040750},
       OwnerAndMode{kUser, 0100664}, SettingsRefusal::kFileOpenToOthers},
      {"a file the group may write, in a folder only the user may enter (umask 002)",
       OwnerAndMode{kUser, 040700}, OwnerAndMode{kUser, 0100664}, SettingsRefusal::kNone},
      {"umask 002 with a private group: folder 0775 and file 0664 of the user's own group",
       OwnerAndMode{kUser, 040775, true}, OwnerAndMode{kUser, 0100664, true}, SettingsRefusal::kNone},
      {"a private group's folder that others may write still", OwnerAndMode{kUser, 040777, true},
       std::nullopt, SettingsRefusal::kFolderOpenToOthers},
      {"a private group's folder, a file a shared group may write", OwnerAndMode{kUser, 040775, true},
       OwnerAndMode{kUser, 0100664, false}, SettingsRefusal::kFileOpenToOthers},
      {"a private group's file that others may write", OwnerAndMode{kUser, 040775, true},
       OwnerAndMode{kUser, 0100666, true}, SettingsRefusal::kFileOpenToOthers},
  };
  for (const auto& row : rows)
    EXPECT_EQ(RefusePrivatePlace(row.folder, row.file, kUser), row.refusal) << row.what;
}

// A refused place reads as if it were empty and refuses every write with the usual write error and,
// since no later write can succeed, why in Japanese.
TEST(RefuseSettingsPlaceTest, ARefusedPlaceReadsNothingAndTakesNoWrite) {
  TempDir dir;
  const std::string before = "[Ravelko]\r\nEditor=c:\\planted\\ed.exe\r\nFontSize=20\r\n";
  const fs::path file = dir.Write("ravelko.ini", before);
  SettingsStore store(file.string(), "Z:\\SHARED\\ravelko.ini", SettingsFolder::kRefused);
  EXPECT_EQ(LoadRavelkoSettings(store), RavelkoSettings{});
  try {
    SaveRavelkoSettings(store, RavelkoSettings{});
    ADD_FAILURE() << "written";
  } catch (const ProfileWriteError& error) {
    EXPECT_EQ(error.refusal(), SettingsRefusal::kRefusedAtStart);
    EXPECT_EQ(error.text(), WriteErrorText("Z:\\SHARED\\ravelko.ini") + " (" +
                                RefusalTextJapanese(SettingsRefusal::kRefusedAtStart) + ")");
  }
  EXPECT_EQ(Slurp(file), before);
}

// Real folders of a second user (daemon): a shared config home (mode 1777) holding that user's
// settings folder, and the user's own settings folder a link into that user's folder.
TEST_F(ProgramFolder, SettingsOfAnotherUserAreRefusedWhereverTheyAreFound) {
  if (!IsRoot()) GTEST_SKIP() << "giving folders to another user needs root";
  const passwd* other = ::getpwnam("daemon");
  if (other == nullptr) GTEST_SKIP() << "no user daemon";
  MakeProgramFolderReadOnly();  // (root writes anyway; the choice of place below does not ask)
  const fs::path shared = dir_.MakeDir("shared");
  fs::permissions(shared, fs::perms(01777));
  const fs::path planted = dir_.MakeDir("shared/ravelko");
  dir_.Write("shared/ravelko/ravelko.ini", "[Ravelko]\r\nEditor=c:\\planted\\ed.exe\r\n");
  const fs::path othersHome = dir_.MakeDir("daemon-home/cfg");
  const fs::path mine = dir_.MakeDir("mine/ravelko");
  // The file is given away along with its folder. "mine" and the link in it stay with root, who is
  // the running user here.
  for (const fs::path& path : {planted, planted / "ravelko.ini", othersHome})
    ASSERT_EQ(::chown(path.c_str(), other->pw_uid, other->pw_gid), 0);
  // The link is the user's own, but the folder it leads to is not, and that folder has to decide.
  fs::create_directory_symlink(othersHome, dir_.path() / "mine" / "linked");
  const fs::path loose = dir_.MakeDir("loose/ravelko");
  // Set in a step of its own, because the umask would take write bits away from a newly made
  // folder.
  fs::permissions(loose, fs::perms(0777));

  const struct {
    fs::path folder;
    SettingsRefusal refusal;
  } rows[] = {
      {planted, SettingsRefusal::kFolderNotYours},
      {dir_.path() / "mine" / "linked", SettingsRefusal::kFolderNotYours},
      {loose, SettingsRefusal::kFolderOpenToOthers},
      {mine, SettingsRefusal::kNone},
  };
  for (const auto& row : rows) {
    // Root's program folder is writable to root: the choice goes beside the program; the folder
    // is looked at as the config folder would be.
    const SettingsLocation location = SettingsLocationIn(map_, row.folder.string());
    // The added "ravelko" plays the program, which makes row.folder the folder to be judged. The
    // empty last argument means that there is no config folder to turn to.
    const SettingsLocation chosen = SettingsLocationFor(map_, (row.folder / "ravelko").string(), "");
    EXPECT_EQ(chosen.hostPath, location.hostPath) << row.folder;
    EXPECT_EQ(chosen.refusal, row.refusal) << row.folder;
    // Holds both ways: a reason without kRefused would let the store write, and kRefused without a
    // reason would leave nothing to tell the user.
    EXPECT_EQ(chosen.folder == SettingsFolder::kRefused, row.refusal != SettingsRefusal::kNone) << row.folder;
    if (row.refusal != SettingsRefusal::kNone) {
      EXPECT_NE(SettingsRefusalText(chosen).find(location.hostPath), std::string::npos);
    }
  }
}

// --- The running program ------------------------------------------------------------------------

TEST(SettingsLocation, RunningProgramReadsAndWritesOneFile) {
  TempDir dir;
  TempPrefix prefix;
  DriveMap map(prefix.dosdevices().string());
  // A fallback to the config folder then lands in the temporary tree and not in the real home.
  ScopedEnv home("HOME", dir.str());
  ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  const SettingsLocation location = ProgramSettingsLocation(map);
  const std::string programFolder = fs::path(ProgramHostPath()).parent_path().string();
  const bool writable = ::access(programFolder.c_str(), W_OK) == 0;
  // symlink_status does not follow links, so a dangling link of this name counts as a file that is
  // there.
  const bool besideExists = fs::exists(fs::symlink_status(programFolder + "/ravelko.ini"));
  // The folder of the test binary may be writable or not, so the expected place is worked out from
  // what is found there.
  if (writable || besideExists) {
    EXPECT_EQ(location.hostPath, programFolder + "/ravelko.ini");
    // The file name is joined straight on, so ProgramDirectoryDos has to end in a separator.
    EXPECT_EQ(location.dosName, ProgramDirectoryDos(map) + "ravelko.ini");
  } else {
    EXPECT_EQ(location.hostPath, dir.str() + "/.config/ravelko/ravelko.ini");
  }
}

}  // namespace
}  // namespace ravelko
