#include "text/host_path.h"

namespace ravelko {

std::string HostFolderOf(std::string_view hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(hostPath.substr(0, slash));
}

std::string HostBaseName(std::string_view hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  return std::string(slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1));
}

}  // namespace ravelko
