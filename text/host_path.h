// Host path names as text: no file is looked at.
#pragma once

#include <string>
#include <string_view>

namespace ravelko {

// The folder part of a host path: everything before its last '/' ("/" for a file at the root, "."
// for a bare name).
std::string HostFolderOf(std::string_view hostPath);

// The last component: everything after the last '/' (the whole path when it has none).
std::string HostBaseName(std::string_view hostPath);

}  // namespace ravelko
