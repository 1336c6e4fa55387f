// Which font sizes give a window the window system can show. The layout counts in signed 16-bit
// pixels and an X11 window is at most 32767 pixels across (its coordinates are 16-bit; Qt's xcb
// platform cuts a larger window to that), so a hand-edited FontSize of 1000 or 32767 lays out a
// window that wraps to a sliver or cannot be made at all. The window then takes the nearest size
// that shows.
#pragma once

#include <cstdint>
#include <functional>

namespace ravelko {

// What a font size gives the layout, as the window measures it (pixels; not yet cut to 16 bits,
// so a font too large for them is seen as such).
struct LayoutMetrics {
  int cellWidth = 0;  // the "W" label
  int cellHeight = 0;
  int edit1Height = 0;
  int edit2Height = 0;
  int label1Width = 0;
  int label1Height = 0;
  int label2Width = 0;
  int label2Height = 0;
};

// The largest client area the window system shows whole, in the window's own (device-independent)
// pixels: 32767 screen pixels less the frame, at `ratio` screen pixels per own pixel.
inline constexpr int kLargestWindowExtent = 32767;
struct ClientLimit {
  int width = 0;
  int height = 0;
};
ClientLimit LargestClientArea(double ratio, int frameWidth, int frameHeight);

// True when the layout of these metrics fits its 16 bits at every step and gives a client area of
// at least one pixel and at most the limit in each direction.
bool LayoutShows(const LayoutMetrics& metrics, const ClientLimit& limit);

// The stored size when it shows; else the size nearest to it, on the way from it towards the
// fallback (the default size, 11), that does. Along that way the font shrinks (from above 11, and
// from below 0, where a negative size is a cell height that grows with its magnitude) or grows
// (from 1 up to 11), so the sizes that show on it form one run: the rule looks at a few sizes only
// (doubling steps, then halving), since each look measures fonts. When none shows, the fallback.
std::int16_t NearestShowableFontSize(std::int16_t stored, std::int16_t fallback,
                                     const std::function<bool(std::int16_t)>& shows);

}  // namespace ravelko
