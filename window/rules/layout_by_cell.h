// The font-relative layout: every visible control and the client area in whole and half multiples
// of the window font's "W" cell, in signed 16-bit pixels as the old controls kept them.
#pragma once

#include <cstdint>

namespace ravelko {

struct Bounds16 {
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
  bool operator==(const Bounds16&) const = default;
};

// The controls' current bounds and the client size, as the layout reads and writes them.
struct FormBounds {
  Bounds16 button1, button2, checkBox1, checkBox2, edit1, edit2, label1, label2, button3;
  std::int16_t clientWidth = 0;
  std::int16_t clientHeight = 0;
  bool operator==(const FormBounds&) const = default;
};

// The 30 steps in their order; cellWidth and cellHeight are the "W" label's width and height. The
// labels' sizes, the edit boxes' heights and the check boxes' widths are read, never changed.
FormBounds LayoutByCell(FormBounds form, std::int16_t cellWidth, std::int16_t cellHeight);

// The same steps, saying whether any result left the 16 bits (and so wrapped): a window laid out
// from such a result does not stand where the steps meant it to.
struct LaidOutForm {
  FormBounds bounds;
  bool wrapped = false;
};
LaidOutForm LayoutByCellNotingWraps(FormBounds form, std::int16_t cellWidth, std::int16_t cellHeight);

// The height an edit box takes for its font: the cell height (ascent plus descent), a quarter
// (truncated) of the smaller of that and the system font's cell height, and four border heights.
inline constexpr int kSystemFontCellHeight = 16;  // the VGA system font
inline constexpr int kBorderHeight = 1;           // SM_CYBORDER
int EditBoxHeight(int fontCellHeight, int systemCellHeight = kSystemFontCellHeight,
                  int borderHeight = kBorderHeight);

}  // namespace ravelko
