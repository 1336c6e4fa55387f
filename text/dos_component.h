// Rules for one component of a DOS name as Windows (and Wine) apply them. Pure.
#pragma once

#include <optional>
#include <string_view>

namespace ravelko {

// The last component of a name without its trailing dots and blanks ("a.txt. ." names a.txt);
// "." and ".." stay as they are. Bytes below 0x40 are never the second byte of a double-byte
// character, so the bytes are looked at from the end.
std::string_view WithoutTrailingDotsAndBlanks(std::string_view component);

// A folder on the way loses one final dot, as an empty extension ("dotdir." names dotdir), but not
// when a dot or a blank stands before it ("dotdir..", "dotdir ." name nothing); nullopt when the
// component does not end so.
std::optional<std::string_view> FolderWithoutFinalDot(std::string_view component);

// A name that starts with a drive: a letter a-z / A-Z and a colon ("C:", "c:\\LOG").
bool StartsWithDrive(std::string_view name);

// A device name: NUL, CON, AUX, PRN, COM1-COM9 or LPT1-LPT9 in any letter case, with any
// extension and blanks before it ("nul.txt", "CON .TXT"). Such a component is no file.
bool IsDeviceName(std::string_view component);

}  // namespace ravelko
