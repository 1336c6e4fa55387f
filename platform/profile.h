// Private profile files (INI) in place of GetPrivateProfileString / WritePrivateProfileString.
// The file holds code page 932 bytes; section and key names match case-insensitively (ASCII
// letters). Lines end in CR LF, LF or CR; new lines are written with CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/ini_text.h"

namespace ravelko {

// The value of one key in the file at hostPath, as ReadProfileStringFrom reads it. A file that
// cannot be read, or that is no ordinary file (a folder), reads as missing.
std::optional<std::string> ReadProfileString(const std::string& hostPath, std::string_view section,
                                             std::string_view key);

// Writes the keys of one section, changing only their lines, with one replacement of the file: it is
// created when missing (its folder must exist) and otherwise replaced atomically, keeping its
// permission bits. 0 when written, else the reason it was refused as an errno value (EINVAL for an
// invalid name, EACCES for a read-only file, EISDIR for a folder, or the system's reason, such as
// EMFILE or ENOSPC); then the old file stays as it was. The new content is written into an unnamed
// file (O_TMPFILE) that gets a name only just before the rename, so a write killed part way leaves
// nothing behind; where the file system has no unnamed files, into a named one beside the file.
// After each write, temporary files of the settings file's own pattern are removed whose writer has
// ended (a write killed between naming its file and the rename) or that are unchanged for over a
// minute.
int WriteProfileStrings(const std::string& hostPath, std::string_view section,
                        const std::vector<ProfileEntry>& entries);

// One key, as WriteProfileStrings; false when refused.
bool WriteProfileString(const std::string& hostPath, std::string_view section, std::string_view key,
                        std::string_view value);

// True for the name of one of our temporary files for the settings file named settingsName:
// "." + settingsName + ".tmp-" and three runs of digits joined by "-" (pid, counter, clock).
bool IsProfileTempFileName(std::string_view name, std::string_view settingsName);

namespace detail {
// How the new content is first written: an unnamed file where the file system allows it, or a
// named one always (the form used where it does not; tests run it on any file system).
enum class TempFileKind { kUnnamedWhereSupported, kNamed };
int WriteProfileStrings(const std::string& hostPath, std::string_view section,
                        const std::vector<ProfileEntry>& entries, TempFileKind kind);
bool WriteProfileString(const std::string& hostPath, std::string_view section, std::string_view key,
                        std::string_view value, TempFileKind kind);
}  // namespace detail

}  // namespace ravelko
