#include "callup/send_text_name.h"

#include "text/cp932_bytes.h"
#include "text/short_text.h"

namespace ravelko {

bool HasSendTextExtension(std::string_view name) {
  // The dot (0x2E) is never the second byte of a double-byte character, so the last four bytes
  // can be looked at alone.
  return cp932::EndsWithIgnoringCase(name, ".STX") || cp932::EndsWithIgnoringCase(name, ".TXT");
}

std::optional<std::string_view> NameToStart(std::string_view candidatePath) {
  const std::string_view name = UpToZero(candidatePath);
  if (!HasSendTextExtension(name)) return std::nullopt;
  return name;
}

}  // namespace ravelko
