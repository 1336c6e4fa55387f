// A Wine prefix laid out as wineboot and winetricks leave one: drive_c with Wine's windows folder
// and the user's folder, whose Documents is a link out of the prefix (as Wine links it to the
// home), and dosdevices with c: leading to ../drive_c and z: to the root.
#pragma once

#include <filesystem>
#include <string>

namespace ravelko::testing {

// Makes the prefix at `prefix` (its parents too); `outside` is where the Documents link leads.
inline void LayOutWinePrefix(const std::filesystem::path& prefix, const std::filesystem::path& outside) {
  namespace fs = std::filesystem;
  fs::create_directories(prefix / "drive_c/windows/system32");
  fs::create_directories(prefix / "drive_c/Program Files");
  fs::create_directories(prefix / "drive_c/users/me");
  fs::create_directories(prefix / "dosdevices");
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, prefix / "drive_c/users/me/Documents");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  fs::create_directory_symlink("/", prefix / "dosdevices/z:");
}

}  // namespace ravelko::testing
