/*
 * Turns stored window and font numbers, the argument text and error strings into the values a
 * window uses. The functions keep no state, so they can be called in any order. Both font
 * conversions scale through MulDiv16 and then flip the sign with Negate16, while
 * IsAutoCallUpArgument tests the word FirstArgument cuts out.
 */
#include "window/rules/window_rules.h"

#include <cmath>
#include <limits>

#include "text/cp932_bytes.h"
#include "text/short_text.h"

namespace ravelko {

int WindowEdgeFromStored(std::int32_t stored, int screenExtent, int outerExtent) {
  // A stored -1 becomes 65535, so on a 1920-pixel screen a 600-pixel window is centred at 660.
  const int low16 = static_cast<std::uint16_t>(stored);
  if (low16 > screenExtent) return (screenExtent - outerExtent) / 2;
  return low16;
}

int ToScreenPixels(int independent, double ratio) {
  return static_cast<int>(std::lround(independent * ratio));
}

int FromScreenPixels(int screenPixels, double ratio) {
  return static_cast<int>(std::lround(screenPixels / ratio));
}

bool PlatformReportsWindowPosition(std::string_view platformName) {
  // The prefix test also covers variants such as "wayland-egl".
  return !platformName.starts_with("wayland");
}

std::int16_t MulDiv16(std::int16_t a, std::int16_t b, std::int16_t c) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int16_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int16_t>::max();
  const std::int64_t product = std::int64_t{a} * b;
  // Must come before the division; a zero product counts as positive here and gives 32767.
  if (c == 0) return static_cast<std::int16_t>(product < 0 ? kMin : kMax);
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = product < 0 ? -product : product;
  const std::int64_t divisor = c < 0 ? -std::int64_t{c} : std::int64_t{c};
  // Half the divisor is added to the magnitude, so both signs round alike: 11 * 96 / 72 is (1056 +
  // 36) / 72 = 15.
  const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
  const std::int64_t result = negative ? -rounded : rounded;
  if (result < kMin) return static_cast<std::int16_t>(kMin);
  if (result > kMax) return static_cast<std::int16_t>(kMax);
  return static_cast<std::int16_t>(result);
}

std::int16_t NarrowFontSize(std::int32_t stored) {
  return static_cast<std::int16_t>(stored);
}

// Negation in 16 bits wraps as the old arithmetic did (-(-32768) stays -32768).
static std::int16_t Negate16(std::int16_t value) {
  return static_cast<std::int16_t>(-value);
}

std::int16_t FontHeightFromPoints(std::int16_t points) {
  return Negate16(MulDiv16(points, kPixelsPerInch, 72));
}

std::int16_t FontPointsFromHeight(std::int16_t height) {
  // A height need not survive the round trip: -14 gives 11 points, which gives -15.
  return Negate16(MulDiv16(height, 72, kPixelsPerInch));
}

std::string FirstArgument(std::string_view argumentText) {
  const std::string_view text = UpToZero(argumentText);
  // Without the unsigned cast, cp932 bytes from 0x80 up would be negative where char is signed and
  // would split words.
  const auto isSeparator = [](char byte) { return static_cast<unsigned char>(byte) <= 32; };
  std::size_t start = 0;
  while (start < text.size() && isSeparator(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !isSeparator(text[end])) ++end;
  return std::string(text.substr(start, end - start));
}

bool IsAutoCallUpArgument(std::string_view argumentText) {
  return cp932::EqualIgnoringCase(FirstArgument(argumentText), "/a");
}

std::string ErrorBoxCaption(std::string_view applicationTitle) {
  return std::string(applicationTitle.substr(0, kErrorCaptionMax));
}

std::string ErrorBoxText(std::string_view errorText) {
  return std::string(errorText) + "\x81\x42";  // "。"
}

}  // namespace ravelko
