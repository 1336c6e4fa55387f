// Which font sizes lay out a window the window system can show, and the nearest size that does.
#include "window/rules/showable_font_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>

#include "window/rules/layout_by_cell.h"

namespace ravelko {
namespace {

// The worked example's metrics (W = 8, H = 15, edit boxes 23 high, labels 112 and 72 wide): a
// client area of 420 x 119.
LayoutMetrics WorkedExample() {
  return {8, 15, 23, 23, 112, 15, 72, 15};
}

// Metrics that grow with the font as IPA Gothic's do: "W" half the pixel size, the cell a little more
// than it, the longer label 14 "W"s wide.
LayoutMetrics Proportional(int pixels) {
  const int cell = pixels + pixels / 8;
  return {pixels / 2, cell, cell + 8, cell + 8, 7 * pixels, cell, 5 * pixels, cell};
}

TEST(LayoutByCellNotingWraps, SaysWhenAStepLeftTheSixteenBits) {
  FormBounds form;
  form.edit1.height = form.edit2.height = 23;
  form.label1 = {0, 0, 112, 15};
  form.label2 = {0, 0, 72, 15};
  const LaidOutForm fits = LayoutByCellNotingWraps(form, 8, 15);
  EXPECT_FALSE(fits.wrapped);
  EXPECT_EQ(fits.bounds, LayoutByCell(form, 8, 15));
  // 38.5 cells and the label: 38.5 * 660 + 9240 = 34650 wraps the client width to -30886.
  form.label1.width = 9240;
  const LaidOutForm wide = LayoutByCellNotingWraps(form, 660, 15);
  EXPECT_TRUE(wide.wrapped);
  EXPECT_EQ(wide.bounds, LayoutByCell(form, 660, 15)) << "the wrapped numbers are the layout's own";
  EXPECT_EQ(wide.bounds.clientWidth, static_cast<std::int16_t>(34650));
  // A width that wraps back to a positive number is caught too (26 * 1300 = 33800 at step 28).
  EXPECT_TRUE(LayoutByCellNotingWraps(form, 1300, 15).wrapped);
}

TEST(LargestClientArea, IsThirtyTwoThousandScreenPixelsLessTheFrame) {
  struct Case {
    double ratio;
    int width, height;
  };
  const Case cases[] = {{1.0, 32759, 32741}, {2.0, 16375, 16357}, {1.5, 21836, 21818}, {0.5, 32759, 32741}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    const ClientLimit limit = LargestClientArea(c.ratio, 8, 26);
    EXPECT_EQ(limit.width, c.width);
    EXPECT_EQ(limit.height, c.height);
  }
}

TEST(LayoutShows, WithinSixteenBitsAndTheLargestAreaAndAtLeastOnePixel) {
  const ClientLimit limit{32759, 32741};
  struct Case {
    const char* what;
    LayoutMetrics metrics;
    ClientLimit limit;
    bool shows;
  };
  LayoutMetrics zeroCell = WorkedExample();
  zeroCell.cellWidth = zeroCell.label1Width = zeroCell.label2Width = 0;
  LayoutMetrics hugeLabel = WorkedExample();
  hugeLabel.label1Width = 40000;  // measured beyond 16 bits
  LayoutMetrics negative = WorkedExample();
  negative.cellHeight = -3;
  const Case cases[] = {
      {"the worked example", WorkedExample(), limit, true},
      {"exactly the largest area", WorkedExample(), {420, 119}, true},
      {"one pixel too wide", WorkedExample(), {419, 119}, false},
      {"one pixel too high", WorkedExample(), {420, 118}, false},
      {"no width at all", zeroCell, limit, false},
      {"a label beyond 16 bits", hugeLabel, limit, false},
      {"a negative cell", negative, limit, false},
      {"a 935-pixel font", Proportional(935), limit, true},
      {"a 1333-pixel font: wraps", Proportional(1333), limit, false},
      {"a 43690-pixel font", Proportional(43690), limit, false},
      {"a 1-pixel font", Proportional(1), limit, true},
  };
  for (const Case& c : cases) EXPECT_EQ(LayoutShows(c.metrics, c.limit), c.shows) << c.what;
}

TEST(NearestShowableFontSize, KeepsASizeThatShowsElseTakesTheNearestOnTheWayToTheDefault) {
  // Showable sizes as a window at 96 pixels per inch gives them: from 1 up to `largest` points,
  // 0 (the default cell) and cells (negative sizes) down to `smallestNegative`, maybe with sizes too
  // small to show near zero.
  struct Case {
    std::int16_t stored;
    int largest, smallestNegative, smallestPositive;
    std::int16_t expected;
  };
  const Case cases[] = {
      {11, 935, -1006, 1, 11},          {9, 935, -1006, 1, 9},
      {935, 935, -1006, 1, 935},        {936, 935, -1006, 1, 935},
      {1000, 935, -1006, 1, 935},       {32767, 935, -1006, 1, 935},
      {-32768, 935, -1006, 1, -1006},   {-1007, 935, -1006, 1, -1006},
      {-1006, 935, -1006, 1, -1006},    {0, 935, -1006, 1, 0},
      {-1, 935, -1006, 1, -1},          {1, 935, -1006, 3, 3},  // too small: grows towards 11
      {12, 11, -1006, 1, 11},           {32767, 11, -1006, 1, 11},
      {32767, 5, -1006, 1, 11},  // nothing on the way shows: the default
      {-32768, 935, -32768, 1, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " in [" << c.smallestNegative << ", " << c.largest << "]");
    std::set<int> looked;
    const auto shows = [&](std::int16_t size) {
      looked.insert(size);
      if (size > 0) return size >= c.smallestPositive && size <= c.largest;
      return size >= c.smallestNegative;
    };
    EXPECT_EQ(NearestShowableFontSize(c.stored, 11, shows), c.expected);
    // Each look measures fonts: a few dozen at most, however far the stored size is.
    EXPECT_LE(looked.size(), 40u);
  }
}

}  // namespace
}  // namespace ravelko
