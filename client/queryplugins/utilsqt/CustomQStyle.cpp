/*
 * Answers two metrics from its own members and leaves the rest to the proxied style, so a size set
 * here reaches only widgets using this instance.
 */
#include "utilsqt/CustomQStyle.h"

CustomQStyle::CustomQStyle(QStyle* baseStyle) : QProxyStyle(baseStyle) {}

CustomQStyle::~CustomQStyle() = default;

int CustomQStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                              const QWidget* widget) const
{
    switch (metric) {
    case PM_SmallIconSize:
        return m_iconSize;
    case PM_MenuButtonIndicator:
        return m_menuIndicatorWidth;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
