// The name a call-up starts a candidate under, and the test that it still names a send-text file.
#pragma once

#include <optional>
#include <string_view>

#include "text/cp932_bytes.h"

namespace ravelko {

// True when the name ends in ".STX" or ".TXT", ASCII letter case ignored. (The dot, 0x2E, is never
// the second byte of a double-byte character, so the last four bytes can be looked at alone.)
constexpr bool HasSendTextExtension(std::string_view name) {
  return cp932::EndsWithIgnoringCase(name, ".STX") || cp932::EndsWithIgnoringCase(name, ".TXT");
}

// The name that reaches the existence test and the editor for a candidate's path: the path up to
// its first zero byte (the system sees no further). nullopt when that name no longer ends in a
// send-text extension: a cut at a zero byte, or the scanner's cut at 255 bytes, would otherwise
// open some other file ('C:\MA' of 'C:\MA' 00 'IL\A.STX').
std::optional<std::string_view> NameToStart(std::string_view candidatePath);

}  // namespace ravelko
