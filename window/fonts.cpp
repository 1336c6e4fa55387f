#include "window/fonts.h"

#include <QFontMetrics>
#include <algorithm>

#include "window/rules/layout_by_cell.h"

namespace ravelko {

QString FormFontFamily() {
  return QStringLiteral("ＭＳ ゴシック");
}

void RegisterFontSubstitutions() {
  static const bool registered = [] {
    QFont::insertSubstitution(FormFontFamily(), QStringLiteral("IPAGothic"));
    return true;
  }();
  (void)registered;
}

int FontCellHeight(const QFont& font) {
  const QFontMetrics metrics(font);
  return metrics.ascent() + metrics.descent();
}

QFont FormFontForHeight(int height) {
  RegisterFontSubstitutions();
  QFont font(FormFontFamily());
  if (height < 0) {
    font.setPixelSize(-height);
    return font;
  }
  // A cell height: the largest character height whose cell fits (at least 1 pixel). The cell grows
  // in proportion to the character height, so the search starts at the proportional guess and
  // steps from there (a large cell would otherwise take thousands of steps).
  const int cell = height == 0 ? kSystemFontCellHeight : height;
  const auto cellAt = [&font](int pixels) {
    font.setPixelSize(pixels);
    return FontCellHeight(font);
  };
  const int full = cellAt(cell);
  int pixels = full > cell ? std::max(1, static_cast<int>(static_cast<long long>(cell) * cell / full)) : cell;
  while (pixels > 1 && cellAt(pixels) > cell) --pixels;
  while (pixels < cell && cellAt(pixels + 1) <= cell) ++pixels;
  font.setPixelSize(pixels);
  return font;
}

QString StripMnemonic(const QString& caption) {
  QString plain;
  plain.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size())
      ++i;
    else if (caption[i] == u'&')
      continue;
    plain += caption[i];
  }
  return plain;
}

QSize AutoSizeLabelExtent(const QFont& font, const QString& caption) {
  const QFontMetrics metrics(font);
  return {metrics.horizontalAdvance(StripMnemonic(caption)),
          metrics.ascent() + metrics.descent() + std::max(0, metrics.leading())};
}

}  // namespace ravelko
