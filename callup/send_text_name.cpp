#include "callup/send_text_name.h"

#include "text/cp932_bytes.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

bool ExtensionIs(std::string_view letters, std::string_view upper) {
  for (std::size_t k = 0; k < upper.size(); ++k)
    if (cp932::AsciiUpper(letters[k]) != upper[k]) return false;
  return true;
}

}  // namespace

bool HasSendTextExtension(std::string_view name) {
  // The dot (0x2E) is never the second byte of a double-byte character, so the last four bytes
  // can be looked at alone.
  if (name.size() < 4 || name[name.size() - 4] != '.') return false;
  const std::string_view letters = name.substr(name.size() - 3);
  return ExtensionIs(letters, "STX") || ExtensionIs(letters, "TXT");
}

std::optional<std::string_view> NameToStart(std::string_view candidatePath) {
  const std::string_view name = UpToZero(candidatePath);
  if (!HasSendTextExtension(name)) return std::nullopt;
  return name;
}

}  // namespace ravelko
