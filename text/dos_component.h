// Rules for one component of a DOS name as Windows (and Wine) apply them. Pure.
#pragma once

#include <string_view>

namespace ravelko {

// The component without its trailing dots and blanks ("dotdir." names dotdir, "a.txt. ." a.txt);
// "." and ".." stay as they are. Bytes below 0x40 are never the second byte of a double-byte
// character, so the bytes are looked at from the end.
std::string_view WithoutTrailingDotsAndBlanks(std::string_view component);

// A device name: NUL, CON, AUX, PRN, COM1-COM9 or LPT1-LPT9 in any letter case, with any
// extension and blanks before it ("nul.txt", "CON .TXT"). Such a component is no file.
bool IsDeviceName(std::string_view component);

}  // namespace ravelko
