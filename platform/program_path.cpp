/*
 * Turns the target of the /proc/self/exe link into the program's host path, its host folder and
 * its DOS folder name. Each is computed from the one before, and an unreadable link travels on as
 * an empty path, whose folder becomes ".".
 */
#include "platform/program_path.h"

#include <filesystem>
#include <system_error>

#include "platform/cp932.h"

namespace ravelko {
namespace {

// Drive Z: is the host root; used when the drive map gives no name.
std::string LossyDosNameOnZ(std::string_view hostFolder) {
  std::string name = "Z:" + cp932::FromUtf8(hostFolder);
  // A byte-wise swap cannot split a double-byte character, whose second byte is 0x40 or above,
  // while '/' is 0x2F.
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

}  // namespace

std::string ProgramHostPath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string ProgramHostDirectory() {
  return HostFolderOf(ProgramHostPath());
}

std::string HostFolderOf(std::string_view hostPath) {
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // "/run" gives "/", where the cut below would leave an empty string.
  if (slash == 0) return "/";
  return std::string(hostPath.substr(0, slash));
}

std::string ProgramDirectoryDosFor(const DriveMap& map, std::string_view hostProgramPath) {
  std::string folder = HostFolderOf(hostProgramPath);
  std::string name = cp932::AnsiUpper(map.HostToDos(folder).value_or(LossyDosNameOnZ(folder)));
  if (!cp932::EndsWithBackslashChar(name)) name.push_back('\\');
  return name;
}

std::string ProgramDirectoryDos(const DriveMap& map) {
  return ProgramDirectoryDosFor(map, ProgramHostPath());
}

}  // namespace ravelko
