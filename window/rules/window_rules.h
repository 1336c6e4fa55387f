// Small rules of the window, each a pure function: the stored position, font sizes in points and
// pixels, the first command-line argument, the error box's texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravelko {

// One edge of the window from its stored value: the low 16 bits as an unsigned number L; when L is
// beyond the screen's extent the window is centred by its outer extent (div truncating toward zero,
// so a window larger than the screen gets a negative edge); L equal to the extent is kept.
int WindowEdgeFromStored(std::int32_t stored, int screenExtent, int outerExtent);

// Qt places a window in device-independent pixels, while the stored position and the screen rules
// count screen pixels. ratio: screen pixels per independent pixel (QT_SCALE_FACTOR times the
// screen's own scale; at least 1). Both round to the nearest pixel, so a position in independent
// pixels survives the way there and back.
int ToScreenPixels(int independent, double ratio);
int FromScreenPixels(int screenPixels, double ratio);

// False for the Qt platforms on which a program neither chooses nor learns where its window stands
// (Wayland: the compositor places it). There the edges written at a close are the ones the window
// was given at its creation, so a session there leaves the stored position as it found it.
bool PlatformReportsWindowPosition(std::string_view platformName);

// The old system's MulDiv on 16-bit numbers: a * b / c rounded half away from zero; a result
// beyond 16 bits (or c == 0) saturates to 32767 or -32768 by the sign of the true result.
std::int16_t MulDiv16(std::int16_t a, std::int16_t b, std::int16_t c);

// Fonts at 96 pixels per inch. A font height is negative for a character height and positive for a
// cell height (character height plus internal leading), as the old font objects kept it.
inline constexpr std::int16_t kPixelsPerInch = 96;
// "FontSize" as stored, narrowed to the font's signed 16-bit size.
std::int16_t NarrowFontSize(std::int32_t stored);
// Setting a size in points: height = -MulDiv(size, 96, 72) (11 pt gives -15).
std::int16_t FontHeightFromPoints(std::int16_t points);
// The size the font reports back: -MulDiv(height, 72, 96) (-15 gives 11).
std::int16_t FontPointsFromHeight(std::int16_t height);

// The first word of the argument text: bytes 1..32 separate words, a zero byte ends the text.
std::string FirstArgument(std::string_view argumentText);
// True when the first word, in ASCII lower case, is "/a".
bool IsAutoCallUpArgument(std::string_view argumentText);

// The error box's caption: the application title cut to 63 bytes.
inline constexpr std::size_t kErrorCaptionMax = 63;
std::string ErrorBoxCaption(std::string_view applicationTitle);
// The error box's text: the error's text followed by "。" (cp932).
std::string ErrorBoxText(std::string_view errorText);

}  // namespace ravelko
