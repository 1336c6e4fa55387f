/*
 * Trims and classifies DOS names by their bytes alone; the trimmed results are views into the
 * caller's text and live only as long as it does.
 */
#include "text/dos_component.h"

#include <array>

#include "text/cp932_bytes.h"

namespace ravelko {

std::string_view WithoutTrailingDotsAndBlanks(std::string_view component) {
  if (component == "." || component == "..") return component;
  // "a.txt. ." is cut after index 4 and gives "a.txt"; dots and blanks alone, as in "...", give an
  // empty view.
  const std::size_t end = component.find_last_not_of(". ");
  return end == std::string_view::npos ? std::string_view() : component.substr(0, end + 1);
}

std::optional<std::string_view> FolderWithoutFinalDot(std::string_view component) {
  if (component.size() < 2 || component.back() != '.') return std::nullopt;
  const char before = component[component.size() - 2];
  if (before == '.' || before == ' ') return std::nullopt;
  return component.substr(0, component.size() - 1);
}

bool StartsWithDrive(std::string_view name) {
  return name.size() >= 2 && cp932::IsAsciiLetter(name[0]) && name[1] == ':';
}

bool IsDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  // "CON .TXT" has become "CON " and now "CON"; with nothing but blanks, npos + 1 wraps to 0 and
  // the empty base matches no device.
  base = base.substr(0, base.find_last_not_of(' ') + 1);
  if (base.size() == 4) {
    const std::string_view stem = base.substr(0, 3);
    const bool port = cp932::EqualIgnoringCase(stem, "COM") || cp932::EqualIgnoringCase(stem, "LPT");
    return port && base[3] >= '1' && base[3] <= '9';
  }
  constexpr std::array<std::string_view, 4> kDevices = {"NUL", "CON", "AUX", "PRN"};
  for (std::string_view device : kDevices)
    if (cp932::EqualIgnoringCase(base, device)) return true;
  return false;
}

}  // namespace ravelko
