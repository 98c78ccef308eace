/*
 * Paints a tool button whose icon is kept apart from QToolButton's own, and opens a menu when the
 * button is pressed. The press handler blocks in the menu's event loop; as the menu closes, the
 * hide handler returns the button to its resting state before that loop ends.
 */
#include "utilsqt/ToolButtonWithMenu.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QStylePainter>

namespace UtilsQt {

ToolButtonWithMenuBase::ToolButtonWithMenuBase(QWidget* parent) : QToolButton(parent)
{
    setFixedWidth(45);
}

ToolButtonWithMenuBase::~ToolButtonWithMenuBase() = default;

void ToolButtonWithMenuBase::setButtonIcon(const QIcon& icon)
{
    m_buttonIcon = icon;
    // The inherited icon is emptied so that the base paint draws only the button face and the icon
    // is not painted twice.
    setIcon(QIcon());
}

void ToolButtonWithMenuBase::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);

    QStyleOption option;
    option.initFrom(this);
    const int width = option.rect.width();
    const int height = option.rect.height();

    const QSize size = iconSize();
    const QIcon::Mode mode =
        option.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = m_buttonIcon.pixmap(size, mode, QIcon::Off);
    const int margin = (height - size.height()) / 2;
    {
        // The scope ends this painter before the next one opens, since a widget accepts one active
        // painter at a time.
        QPainter painter(this);
        painter.drawPixmap(QRect(margin, margin, size.width(), size.height()), pixmap);
    }

    if (m_showMenuIndicator) {
        QStylePainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // At the fixed width of 45 the arrow starts at x = 32 and leaves 4 pixels on its right.
        option.rect = QRect(width - 13, height / 2 - 4, 9, 9);
        painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, option);
    }
}

ToolButtonWithMenu::ToolButtonWithMenu(QWidget* parent)
    : ToolButtonWithMenuBase(parent), m_menu(new QMenu(this))
{
    connect(this, &QToolButton::pressed, this, &ToolButtonWithMenu::onPressed);
    connect(m_menu, &QMenu::aboutToHide, this, &ToolButtonWithMenu::onMenuAboutToHide);
}

ToolButtonWithMenu::~ToolButtonWithMenu() = default;

void ToolButtonWithMenu::showEvent(QShowEvent* event)
{
    ToolButtonWithMenuBase::showEvent(event);
}

void ToolButtonWithMenu::onPressed()
{
    if (!m_menu)
        return;
    // When opening upwards, the menu's top is its height above the button: a button top at 500 and
    // a menu 120 high give 380.
    const QPoint position =
        m_popupDirection == popupBelow
            ? mapToGlobal(rect().bottomLeft())
            : mapToGlobal(rect().topLeft()) - QPoint(0, m_menu->sizeHint().height());
    m_menu->exec(position);
}

void ToolButtonWithMenu::onMenuAboutToHide()
{
    // Ends the pressed look (and toggles a checkable button) without emitting any signal; the
    // focus is cleared with signals blocked too, as losing focus while down emits released().
    const bool wereBlocked = blockSignals(true);
    clearFocus();
    update();
    // click() would normally emit pressed() again and so reopen the menu through onPressed; the
    // blocked signals prevent that.
    click();
    // Restores the earlier state instead of unblocking outright, so a block set by a caller
    // survives.
    blockSignals(wereBlocked);
}

} // namespace UtilsQt
