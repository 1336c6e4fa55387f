// The text of private profile files (INI), with no file touched: reading a key's value, setting
// one, and the names and values that read back as themselves. The file holds code page 932 bytes;
// section and key names match case-insensitively (ASCII letters). Lines end in CR LF, LF or CR; new
// lines are written with CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko {

inline constexpr std::size_t kProfileValueMax = 255;

// True for a file that begins with the UTF-8 byte order mark: its text is UTF-8, and the mark is
// no part of its first line.
bool IsUtf8Profile(std::string_view content);

// The value of one key (cut at a zero byte, trimmed of blanks, tabs, 0x0B, 0x0C, 0x0D and 0x1A,
// one pair of matching quotes removed, cut at 255 bytes) as the bytes of the file; nullopt when the
// section or the key is missing. A section line needs its ']'; names are trimmed as values are.
// Only the first of duplicate sections, and the first of duplicate keys in it, is looked at.
std::optional<std::string> ReadProfileStringFrom(std::string_view content, std::string_view section,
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

}  // namespace ravelko
