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

// The one of the entries offered (each matching `wanted` with the case ignored) that TakenOver
// keeps: the way every case-blind look-up in a folder chooses.
template <typename Entry>
class NameChoice {
 public:
  explicit constexpr NameChoice(std::string_view wanted) : wanted_(wanted) {}

  // Offers an entry by its name, which must stay valid while this choice is used.
  constexpr void Offer(Entry& entry, std::string_view name) {
    if (chosen_ != nullptr && !TakenOver(name, chosenName_, wanted_)) return;
    chosen_ = &entry;
    chosenName_ = name;
  }

  // The entry taken; nullptr when none was offered.
  constexpr Entry* chosen() const noexcept { return chosen_; }

 private:
  std::string_view wanted_;
  Entry* chosen_ = nullptr;
  std::string_view chosenName_;
};

}  // namespace ravelko
