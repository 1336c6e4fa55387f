// Private profile files (INI) in place of GetPrivateProfileString / WritePrivateProfileString.
// The file holds code page 932 bytes; section and key names match case-insensitively.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravelko {

inline constexpr std::size_t kProfileValueMax = 255;

// The value of one key (trimmed, one pair of matching quotes removed, cut at 255 bytes);
// nullopt when the file, the section or the key is missing.
std::optional<std::string> ReadProfileString(const std::string& hostPath, std::string_view section,
                                             std::string_view key);

// The same over a file's bytes already in memory (the parser alone, for tests and fuzzing).
std::optional<std::string> ReadProfileStringFrom(std::string_view content, std::string_view section,
                                                 std::string_view key);

// Writes one key, changing only its line; the file is replaced atomically. False when refused.
bool WriteProfileString(const std::string& hostPath, std::string_view section, std::string_view key,
                        std::string_view value);

// The new content after setting one key (the pure part of the write).
std::string SetProfileString(std::string_view content, std::string_view section, std::string_view key,
                             std::string_view value);

}  // namespace ravelko
