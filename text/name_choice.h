// Which of several names that match a wanted one with letter case ignored is taken.
#pragma once

#include <string_view>

namespace ravelko {

// The name spelled exactly as wanted, else the smallest one (by bytes), so that the choice never
// depends on the order a folder lists its entries in. True when `candidate` is taken over
// `chosen`, both matching `wanted` with the case ignored.
constexpr bool TakenOver(std::string_view candidate, std::string_view chosen, std::string_view wanted) {
  if (chosen == wanted) return false;
  return candidate == wanted || candidate < chosen;
}

}  // namespace ravelko
