#include "settings/settings_location.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/program_path.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using ravelko::testing::TempPrefix;

TEST(SettingsLocation, BesideTheProgramOnAMappedDrive) {
  TempPrefix prefix;
  auto drive = prefix.MapDrive('c');
  std::filesystem::create_directories(drive / "Tools" / "ravelko");
  DriveMap map(prefix.dosdevices().string());
  SettingsLocation location = SettingsLocationFor(map, (drive / "Tools" / "ravelko" / "ravelko").string());
  EXPECT_EQ(location.hostPath, (drive / "Tools" / "ravelko" / "ravelko.ini").string());
  EXPECT_EQ(location.dosName, "C:\\TOOLS\\RAVELKO\\ravelko.ini");
}

TEST(SettingsLocation, ProgramAtTheHostRoot) {
  TempPrefix prefix;
  DriveMap map(prefix.dosdevices().string());
  SettingsLocation location = SettingsLocationFor(map, "/ravelko");
  EXPECT_EQ(location.hostPath, "/ravelko.ini");
  EXPECT_EQ(location.dosName, "Z:\\ravelko.ini");
}

TEST(SettingsLocation, RunningProgramUsesItsOwnFolder) {
  TempPrefix prefix;
  DriveMap map(prefix.dosdevices().string());
  SettingsStore store = OpenProgramSettings(map);
  EXPECT_EQ(store.hostPath(), ProgramHostDirectory() + "/ravelko.ini");
  EXPECT_EQ(store.dosName(), ProgramDirectoryDos(map) + "ravelko.ini");
}

// The DOS name is a short text: a deep folder cuts it at 255 bytes; the host path stays whole.
TEST(SettingsLocation, DosNameIsCutAsAShortText) {
  TempPrefix prefix;
  DriveMap map(prefix.dosdevices().string());
  std::string deep = "/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/prog";
  SettingsLocation location = SettingsLocationFor(map, deep);
  EXPECT_EQ(location.dosName.size(), 255u);
  EXPECT_EQ(location.hostPath, "/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/ravelko.ini");
}

}  // namespace
}  // namespace ravelko
