// Folders made for the user's own files, as the XDG base directories ask: readable by the user only.
#pragma once

#include <string>

#include "platform/common/result.h"

namespace ravelko {

// True when hostPath is a folder, also through symbolic links.
bool IsFolder(const std::string& hostPath);

// True when hostPath is a regular file, also through symbolic links.
bool IsRegularFile(const std::string& hostPath);

// Makes hostFolder (an absolute host path) and each missing folder above it with mode 0700 (less
// the umask); folders that exist, also through symbolic links, are left as they are. Fails unless
// hostFolder is a folder afterwards: ENOTDIR for something else in the way, EINVAL for a missing
// folder named by a path that is not absolute, else the system's reason.
Result<void> MakePrivateFolders(const std::string& hostFolder);

}  // namespace ravelko
