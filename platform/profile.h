// Private profile files (INI) in place of GetPrivateProfileString / WritePrivateProfileString.
// The file holds code page 932 bytes; section and key names match case-insensitively (ASCII
// letters). Lines end in CR LF, LF or CR; new lines are written with CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko {

inline constexpr std::size_t kProfileValueMax = 255;

// The value of one key (cut at a zero byte, trimmed of blanks and tabs, one pair of matching
// quotes removed, cut at 255 bytes); nullopt when the file, the section or the key is missing.
// Only the first of duplicate sections, and the first of duplicate keys in it, is looked at.
// A file that cannot be read, or that is no ordinary file (a folder), reads as missing.
std::optional<std::string> ReadProfileStringFrom(std::string_view content, std::string_view section,
                                                 std::string_view key);
std::optional<std::string> ReadProfileString(const std::string& hostPath, std::string_view section,
                                             std::string_view key);

// True for a section or key name that reads back as itself once written: not empty, no blank or
// tab at either end, no zero byte, CR or LF, no '=' and no leading '[' or ';' (keys), no ']'
// (sections), and no lead byte left without its second byte.
bool IsValidProfileSectionName(std::string_view name);
bool IsValidProfileKeyName(std::string_view name);

// A value as it goes into the file: cut at its first zero byte, CR or LF, so that it cannot add
// lines of its own; and, when reading would not give it back as it is (blanks or tabs at either
// end, or a pair of matching quotes around it, which reading strips), inside one more pair of
// double quotes, which reading takes off again. Every other value is written as it is, so files
// stay as earlier versions wrote them.
std::string ProfileValueAsWritten(std::string_view value);

// The new content after setting one key (the pure part of the write). Only that key's value bytes
// change; a new key goes after the last non-blank line of its section, a new section at the end.
// The value goes in as ProfileValueAsWritten gives it, so that it reads back as itself (up to the
// cut at 255 bytes). Invalid names leave the content as it is.
std::string SetProfileString(std::string_view content, std::string_view section, std::string_view key,
                             std::string_view value);

// One key and its value, for writing several keys of a section at once.
struct ProfileEntry {
  std::string key;
  std::string value;
};

// The new content after setting each key in turn, as SetProfileString does.
std::string SetProfileStrings(std::string_view content, std::string_view section,
                              const std::vector<ProfileEntry>& entries);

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
