// Private profile files (INI) in place of GetPrivateProfileString / WritePrivateProfileString.
// The file holds code page 932 bytes; section and key names match case-insensitively (ASCII
// letters). Lines end in CR LF, LF or CR; new lines are written with CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/result.h"
#include "text/ini_text.h"

namespace ravelko {

// The value of one key in the file at hostPath, as ProfileValueFrom reads it. A file that
// cannot be read, or that is no ordinary file (a folder), reads as missing.
std::optional<std::string> ReadProfileString(const std::string& hostPath, std::string_view section,
                                             std::string_view key);

// The whole content of a profile file open as fd; nullopt when it cannot be read.
std::optional<std::string> ReadProfileContent(int fd);

// The value of one key in a profile file's content as Wine's reader hands it out: as
// ReadProfileStringFrom finds it, and in a file marked as UTF-8 converted to code page 932.
std::optional<std::string> ProfileValueFrom(std::string_view content, std::string_view section,
                                            std::string_view key);

// Writes the keys of one section, changing only their lines, with one replacement of the file: it is
// created when missing (its folder must exist) and otherwise replaced atomically, keeping its
// permission bits. When it is refused, the failure is an errno value (EINVAL for an
// invalid name, EACCES for a read-only file, EISDIR for a folder, or the system's reason, such as
// EMFILE or ENOSPC); then the old file stays as it was. A file reached through a symbolic link is
// written where the link points, and the link stays.
Result<void> WriteProfileStrings(const std::string& hostPath, std::string_view section,
                                 const std::vector<ProfileEntry>& entries);

// The same for the file `name` in the folder open as `folder` (a descriptor, O_PATH will do),
// following no link: a link in place of the file is refused (ELOOP). The new content goes into
// the file's one temporary file in that folder (see IsProfileTempFileName), made new, written,
// made durable and renamed over the file; a write killed before the rename leaves that file,
// which the next write replaces.
Result<void> WriteProfileStringsAt(int folder, const std::string& name, std::string_view section,
                                   const std::vector<ProfileEntry>& entries);

// One key, as WriteProfileStrings; false when refused.
bool WriteProfileString(const std::string& hostPath, std::string_view section, std::string_view key,
                        std::string_view value);

// True for the name of the temporary file of the settings file named settingsName:
// "." + settingsName + ".tmp".
bool IsProfileTempFileName(std::string_view name, std::string_view settingsName);

}  // namespace ravelko
