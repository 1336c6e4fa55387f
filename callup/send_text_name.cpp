/*
 * Turns a scanned path into a name to start, or refuses it.
 */
#include "callup/send_text_name.h"

#include "text/cp932_bytes.h"
#include "text/short_text.h"

namespace ravelko {

std::optional<std::string_view> NameToStart(std::string_view candidatePath) {
  const std::string_view name = UpToZero(candidatePath);
  // Must follow the cut, which can take the extension away.
  if (!HasSendTextExtension(name)) return std::nullopt;
  return name;
}

}  // namespace ravelko
