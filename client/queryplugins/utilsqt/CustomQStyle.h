#pragma once

#include <QProxyStyle>

/// Proxy style of the icon tool buttons and their menus: answers a set size for small icons and
/// a fixed width for the menu-button indicator.
class CustomQStyle : public QProxyStyle
{
    Q_OBJECT

public:
    /// A null base style means the application style.
    explicit CustomQStyle(QStyle* baseStyle = nullptr);
    ~CustomQStyle() override;

    void setIconSize(int size) { m_iconSize = size; }
    int iconSize() const { return m_iconSize; }
    int menuIndicatorWidth() const { return m_menuIndicatorWidth; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    int m_iconSize = 16;
    int m_menuIndicatorWidth = 13;
};
