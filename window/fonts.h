// The window's fonts: "ＭＳ ゴシック" stands for IPA Gothic (metric-compatible), sized by the old
// font height (negative: character height, positive: cell height, pixels).
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace ravelko {

// The family name the form asks for.
QString FormFontFamily();

// Registers "ＭＳ ゴシック" -> "IPAGothic" with Qt's font substitution (once; later calls do nothing).
void RegisterFontSubstitutions();

// The form's font for an old font height. 0 asks for the default height, which our stand-in takes
// as the system font's cell height (16 pixels).
QFont FormFontForHeight(int height);

// Cell height of a font: ascent plus descent (internal leading included).
int FontCellHeight(const QFont& font);

// The size a label takes for its caption: the caption drawn on one line without its '&' marker,
// and the cell height plus the external leading.
QSize AutoSizeLabelExtent(const QFont& font, const QString& caption);

// A caption without its mnemonic markers ("&&" stays as one '&').
QString StripMnemonic(const QString& caption);

}  // namespace ravelko
