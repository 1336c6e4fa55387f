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

// A host path made absolute against the working folder (itself absolute): an absolute path stays
// as it is; a relative one follows the working folder, without its leading "./" steps. ".." is
// kept, since it means the folder above where a link leads, which text cannot know.
std::string AbsoluteHostPath(std::string_view hostPath, std::string_view workingFolder);

}  // namespace ravelko
