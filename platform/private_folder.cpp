#include "platform/private_folder.h"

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

bool MakePrivateFolders(const std::string& hostFolder) {
  std::string folder = hostFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st {};
  if (!folder.empty() && ::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Only a name that is missing is made; anything else in the way (a file, a dangling link, a
  // folder we may not search) stays as it is.
  if (errno != ENOENT || folder.empty() || folder.front() != '/') return false;
  const std::string parent = HostFolderOf(folder);
  if (parent != folder && !MakePrivateFolders(parent)) return false;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsFolder(folder);
}

}  // namespace ravelko
