#include "window/rules/showable_font_size.h"

#include <cmath>
#include <limits>

#include "window/rules/layout_by_cell.h"

namespace ravelko {
namespace {

bool Fits16(int value) {
  return value >= 0 && value <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

ClientLimit LargestClientArea(double ratio, int frameWidth, int frameHeight) {
  const double perPixel = ratio < 1.0 ? 1.0 : ratio;
  const int extent = static_cast<int>(std::floor(kLargestWindowExtent / perPixel));
  return {extent - frameWidth, extent - frameHeight};
}

bool LayoutShows(const LayoutMetrics& m, const ClientLimit& limit) {
  for (int value : {m.cellWidth, m.cellHeight, m.edit1Height, m.edit2Height, m.label1Width, m.label1Height,
                    m.label2Width, m.label2Height})
    if (!Fits16(value)) return false;
  const auto n = [](int value) { return static_cast<std::int16_t>(value); };
  FormBounds form;
  form.edit1.height = n(m.edit1Height);
  form.edit2.height = n(m.edit2Height);
  form.label1.width = n(m.label1Width);
  form.label1.height = n(m.label1Height);
  form.label2.width = n(m.label2Width);
  form.label2.height = n(m.label2Height);
  const LaidOutForm laid = LayoutByCellNotingWraps(form, n(m.cellWidth), n(m.cellHeight));
  if (laid.wrapped) return false;
  const int width = laid.bounds.clientWidth;
  const int height = laid.bounds.clientHeight;
  return width >= 1 && height >= 1 && width <= limit.width && height <= limit.height;
}

std::int16_t NearestShowableFontSize(std::int16_t stored, std::int16_t fallback,
                                     const std::function<bool(std::int16_t)>& shows) {
  const int kDefault = fallback;
  if (stored == kDefault || shows(stored)) return stored;
  const int direction = stored < kDefault ? 1 : -1;
  const int distanceToDefault = (kDefault - stored) * direction;
  // Doubling steps from the stored size until one shows (the default at the latest) ...
  int failed = 0;  // distance from the stored size of a size known not to show
  int shown = -1;  // and of one known to show
  for (int step = 1;; step *= 2) {
    const int distance = step < distanceToDefault ? step : distanceToDefault;
    if (shows(static_cast<std::int16_t>(stored + direction * distance))) {
      shown = distance;
      break;
    }
    failed = distance;
    if (distance == distanceToDefault) return fallback;
  }
  // ... then halving the stretch between the last that did not and the first that did.
  while (shown - failed > 1) {
    const int middle = failed + (shown - failed) / 2;
    if (shows(static_cast<std::int16_t>(stored + direction * middle)))
      shown = middle;
    else
      failed = middle;
  }
  return static_cast<std::int16_t>(stored + direction * shown);
}

}  // namespace ravelko
