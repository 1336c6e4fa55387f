/*
 * Works on the '/' bytes of a path alone; apart from the leading "./" steps in AbsoluteHostPath,
 * no component is interpreted or simplified.
 */
#include "text/host_path.h"

namespace ravelko {

std::string HostFolderOf(std::string_view hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(hostPath.substr(0, slash));
}

// A path ending in '/' has an empty base name: "/usr/bin/" gives "" here and "/usr/bin" from
// HostFolderOf.
std::string HostBaseName(std::string_view hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  return std::string(slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1));
}

std::string AbsoluteHostPath(std::string_view hostPath, std::string_view workingFolder) {
  if (!hostPath.empty() && hostPath.front() == '/') return std::string(hostPath);
  while (hostPath.substr(0, 2) == "./") {
    // Further slashes go too, so ".//a" in "/w" becomes "/w/a" and not "/w//a".
    hostPath.remove_prefix(2);
    while (!hostPath.empty() && hostPath.front() == '/') hostPath.remove_prefix(1);
  }
  if (hostPath == ".") hostPath = {};
  std::string path(workingFolder);
  // Nothing left, as after "." or "./", means the working folder itself, without an added '/'.
  if (hostPath.empty()) return path;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(hostPath);
  return path;
}

std::string JoinHost(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace ravelko
