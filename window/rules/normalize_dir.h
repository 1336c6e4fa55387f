// The directory normal form the window shows and keeps (cp932).
#pragma once

#include <string>
#include <string_view>

namespace ravelko {

// Upper case (ANSI), without a trailing backslash unless the text is a drive root ('C:\'). A 0x5C
// byte that is the second byte of a double-byte character is no backslash and stays. A host path
// ('/home/me/log') keeps its letter case and loses a trailing '/' unless it is the root.
std::string NormalizeDirectory(std::string_view text);

// As the settings file keeps the log directory's text: ANSI lower case, a host path as it is.
std::string LogDirectoryStored(std::string_view shown);

}  // namespace ravelko
