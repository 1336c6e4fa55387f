#include "platform/places/private_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "text/host_path.h"

namespace ravelko {
bool IsFolder(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<void> MakePrivateFolders(const std::string& hostFolder) {
  std::string folder = hostFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st {};
  if (!folder.empty() && ::stat(folder.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? Result<void>() : Failure(ENOTDIR);
  // Only a name that is missing is made; anything else in the way (a file, a dangling link, a
  // folder we may not search) stays as it is.
  if (folder.empty() || errno != ENOENT) return Failure(folder.empty() ? EINVAL : errno);
  if (folder.front() != '/') return Failure(EINVAL);
  const std::string parent = HostFolderOf(folder);
  if (parent != folder) {
    if (Result<void> made = MakePrivateFolders(parent); !made) return made;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Failure(errno);
  return IsFolder(folder) ? Result<void>() : Failure(ENOTDIR);
}

}  // namespace ravelko
