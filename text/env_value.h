// Environment values as text: no variable is read here.
#pragma once

namespace ravelko {

// True for a variable that is set to a text: one set to the empty text counts as unset, as the
// desktop's own programs take it.
constexpr bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace ravelko
