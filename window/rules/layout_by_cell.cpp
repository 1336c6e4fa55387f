/*
 * Computes the form's layout from one character cell and the sizes its controls already have.
 * LayoutByCellNotingWraps works on its own copy of the bounds in numbered steps, many of which
 * read what earlier ones wrote, so their order matters. The arithmetic goes through one Pixels16,
 * which gathers in a single flag whether a result left the 16-bit range; LayoutByCell drops that
 * flag.
 */
#include "window/rules/layout_by_cell.h"

#include <algorithm>
#include <limits>

namespace ravelko {
namespace {

// Each result is kept in 16 bits, wrapping as the old arithmetic did; a result that did not fit is
// noted, since the window then stands somewhere other than the steps meant.
class Pixels16 {
 public:
  std::int16_t N(int value) {
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
      wrapped_ = true;
    // The value wraps modulo 65536: 40000 becomes -25536.
    return static_cast<std::int16_t>(value);
  }
  std::int16_t Add(int a, int b) { return N(a + b); }
  std::int16_t Sub(int a, int b) { return N(a - b); }
  std::int16_t Mul(int a, int b) { return N(a * b); }
  // 7 gives 3 and -7 gives -3. The argument is narrowed before it is halved, so a sum that wrapped
  // is halved in its wrapped form.
  std::int16_t Half(int a) { return N(N(a) / 2); }  // div 2, truncating toward zero
  bool wrapped() const { return wrapped_; }

 private:
  // Once set it stays set, so one wrap in a whole layout is enough.
  bool wrapped_ = false;
};

}  // namespace

FormBounds LayoutByCell(FormBounds form, std::int16_t cellWidth, std::int16_t cellHeight) {
  return LayoutByCellNotingWraps(form, cellWidth, cellHeight).bounds;
}

LaidOutForm LayoutByCellNotingWraps(FormBounds f, std::int16_t w, std::int16_t h) {
  Pixels16 p;
  // The edit boxes' heights and the labels' widths and heights are read but not set by these
  // steps, so the caller fills them in beforehand.
  f.button1.height = f.edit1.height;                                                   // 1
  f.button2.height = f.edit2.height;                                                   // 2
  f.checkBox1.height = h;                                                              // 3
  f.checkBox2.height = h;                                                              // 4
  f.edit1.width = p.Mul(w, 25);                                                        // 5
  f.button1.width = p.Mul(w, 9);                                                       // 6
  f.button2.width = p.Mul(w, 9);                                                       // 7
  // Rows stand half a cell apart. With h 16 and edit boxes 24 high, edit1 is at 8, edit2 at 8 + 24
  // + 8 = 40, checkBox1 at 72 and checkBox2 at 96.
  f.edit1.top = p.Half(h);                                                             // 8
  f.edit2.top = p.Add(p.Add(f.edit1.top, f.edit1.height), p.Half(h));                  // 9
  f.button1.top = f.edit1.top;                                                         // 10
  f.button2.top = f.edit2.top;                                                         // 11
  // Centres the label on its edit box: heights 24 and 16 give 4 + 8 = 12. A label taller than the
  // box gets a negative offset and starts above it.
  f.label1.top = p.Add(p.Half(p.Sub(f.edit1.height, f.label1.height)), f.edit1.top);   // 12
  f.label2.top = p.Add(p.Half(p.Sub(f.edit2.height, f.label2.height)), f.edit2.top);   // 13
  f.checkBox1.top = p.Add(p.Add(f.edit2.top, f.edit2.height), p.Half(h));              // 14
  f.checkBox2.top = p.Add(p.Add(f.checkBox1.top, f.checkBox1.height), p.Half(h));      // 15
  f.button3.top = f.checkBox1.top;                                                     // 16
  // Spans both check boxes and the gap between them: 16 + 16 + 8 = 40, so button3 ends level with
  // checkBox2 at 112.
  f.button3.height = p.Add(p.Add(f.checkBox1.height, f.checkBox2.height), p.Half(h));  // 17
  f.clientHeight = p.Add(p.Add(f.button3.top, f.button3.height), h);                   // 18
  f.label1.left = p.Mul(w, 2);                                                         // 19
  f.label2.left = f.label1.left;                                                       // 20
  f.checkBox1.left = f.label1.left;                                                    // 21
  f.checkBox2.left = f.label1.left;                                                    // 22
  f.edit1.left = p.Add(f.label1.left, f.label1.width);                                 // 23
  f.edit2.left = p.Add(f.label2.left, f.label2.width);                                 // 24
  // Gives both edit boxes the same right edge even when the labels differ in width. With w 8 and
  // labels 60 and 40 wide, edit1 runs from 76 to 276, and edit2 starts at 56 and becomes 220 wide.
  f.edit2.width = p.Sub(p.Add(f.edit1.left, f.edit1.width), f.edit2.left);             // 25
  f.button1.left = p.Add(p.Add(f.edit1.left, f.edit1.width), p.Half(w));               // 26
  f.button2.left = f.button1.left;                                                     // 27
  f.button3.left = p.Mul(w, 26);                                                       // 28
  // The left edge is fixed by the cell, so the width is what brings the right edge in line with
  // button2's.
  f.button3.width = p.Sub(p.Add(f.button2.left, f.button2.width), f.button3.left);     // 29
  f.clientWidth = p.Add(p.Add(f.button3.left, f.button3.width), p.Mul(w, 2));          // 30
  return {f, p.wrapped()};
}

// The smaller of the two cells sets the extra room, a quarter of it with the remainder dropped:
// cells of 20 and 16 with a border of 1 give 20 + 4 + 4 = 28.
int EditBoxHeight(int fontCellHeight, int systemCellHeight, int borderHeight) {
  return fontCellHeight + std::min(fontCellHeight, systemCellHeight) / 4 + 4 * borderHeight;
}

}  // namespace ravelko
