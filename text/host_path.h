// Host path names as text: no file is looked at.
#pragma once

#include <string>
#include <string_view>

namespace ravelko {

// True for a name that is a host path: it begins with '/'. A DOS name begins with a drive, a
// backslash or a name, so a leading '/' is the host's own; on the host, letter case is part of a
// name, so such a name keeps its case wherever the program keeps a text.
constexpr bool IsHostPath(std::string_view name) {
  return !name.empty() && name.front() == '/';
}

// The host path of `name` in `folder`: one '/' between them, none added after one already there.
std::string JoinHost(std::string_view folder, std::string_view name);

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
