// The name a call-up starts a candidate under, and the test that it still names a send-text file.
#pragma once

#include <optional>
#include <string_view>

namespace ravelko {

// True when the name ends in ".STX" or ".TXT", ASCII letter case ignored.
bool HasSendTextExtension(std::string_view name);

// The name that reaches the existence test and the editor for a candidate's path: the path up to
// its first zero byte (the system sees no further). nullopt when that name no longer ends in a
// send-text extension: a cut at a zero byte, or the scanner's cut at 255 bytes, would otherwise
// open some other file ('C:\MA' of 'C:\MA' 00 'IL\A.STX').
std::optional<std::string_view> NameToStart(std::string_view candidatePath);

}  // namespace ravelko
