// The check boxes' text starts 4 pixels after the check mark's box, near the old check box
// control's gap (Qt's own styles leave 6 or more, which pushes the option texts under the call-up
// button at small font sizes).
#pragma once

#include <QProxyStyle>

namespace ravelko {

class CheckBoxStyle : public QProxyStyle {
 public:
  static constexpr int kLabelSpacing = 4;
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override {
    if (metric == PM_CheckBoxLabelSpacing) return kLabelSpacing;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace ravelko
