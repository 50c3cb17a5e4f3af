// The toolkit's style with the proportions the window definitions were drawn for.
#include "platform/gui/style.h"

#include <QApplication>
#include <QProxyStyle>

namespace cantaro::platform::gui::detail {

namespace {

// Radio and check buttons that the definitions size to their text leave room for a
// 13-pixel indicator and a 4-pixel gap before the text, and no more, as the desktop they
// were drawn on does; the toolkit's own wider indicator and margins would push the text
// of a radio out of its option box.
class DefinitionStyle final : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override {
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    if (type == CT_RadioButton || type == CT_CheckBox) {
      const bool radio = type == CT_RadioButton;
      const int indicator =
          pixelMetric(radio ? PM_ExclusiveIndicatorWidth : PM_IndicatorWidth, option, widget);
      const int gap =
          pixelMetric(radio ? PM_RadioButtonLabelSpacing : PM_CheckBoxLabelSpacing, option, widget);
      size.setWidth(indicator + (contents.width() > 0 ? gap + contents.width() + 1 : 0));
    }
    return size;
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
      case PM_IndicatorWidth:
      case PM_IndicatorHeight: return 13;
      case PM_RadioButtonLabelSpacing:
      case PM_CheckBoxLabelSpacing: return 4;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

}  // namespace

void InstallDefinitionStyle() { QApplication::setStyle(new DefinitionStyle); }

}  // namespace cantaro::platform::gui::detail
