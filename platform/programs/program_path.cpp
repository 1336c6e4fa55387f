/*
 * Turns the running executable's host path into the DOS name of its folder, through the drive map
 * when that has a name and through a lossy Z: name otherwise.
 */
#include "platform/programs/program_path.h"

#include <filesystem>
#include <system_error>

#include "platform/common/cp932_convert.h"
#include "text/cp932_bytes.h"
#include "text/host_path.h"

namespace ravelko {
namespace {

// Drive Z: is the host root; used when the drive map gives no name.
std::string LossyDosNameOnZ(std::string_view hostFolder) {
  std::string name = "Z:" + cp932::FromUtf8(hostFolder);
  // Replacing byte by byte cannot split a character: '/' is 0x2F, and code page 932 trail bytes
  // start at 0x40.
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

std::string ProgramDirectoryDosFor(const DriveMap& map, std::string_view hostProgramPath) {
  std::string folder = HostFolderOf(hostProgramPath);
  std::string name = cp932::AnsiUpper(map.HostToDos(folder).value_or(LossyDosNameOnZ(folder)));
  // The root folder already ends in a backslash, as in "Z:\", and must not get a second.
  if (!cp932::EndsWithBackslashChar(name)) name.push_back('\\');
  return name;
}

std::string ProgramDirectoryDos(const DriveMap& map) {
  return ProgramDirectoryDosFor(map, ProgramHostPath());
}

}  // namespace ravelko
