/*
 * Draws a tool button in separate layers and ties it to a popup menu. Choosing a menu entry stores
 * it as the current action and copies its icon; a later click on the button triggers that action
 * again. The style set in the constructor supplies the indicator width that painting uses to place
 * the separator and the arrow.
 */
#include "utilsqt/IconToolButton.h"

#include "utilsqt/CustomQStyle.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPen>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace UtilsQt {

IconToolButton::IconToolButton(QWidget* parent, int iconSize)
    : QToolButton(parent), m_menu(new QMenu(this))
{
    setMenu(m_menu);
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, [this] {
        // The action is held by a QPointer, so once it is deleted a click does nothing.
        if (m_currentAction)
            m_currentAction->trigger();
    });
    connect(m_menu, &QMenu::triggered, this, [this](QAction* action) {
        // The menu has already triggered the action itself, so this handler only remembers it and
        // updates the button.
        m_currentAction = action;
        setIcon(action ? action->icon() : QIcon());
        setChecked(true);
    });

    // setStyle does not take ownership, so each style is parented to its widget. The menu needs
    // its own instance because a widget's style is not passed on to its children.
    auto* buttonStyle = new CustomQStyle();
    buttonStyle->setParent(this);
    buttonStyle->setIconSize(iconSize);
    setStyle(buttonStyle);
    auto* menuStyle = new CustomQStyle();
    menuStyle->setParent(m_menu);
    menuStyle->setIconSize(iconSize);
    m_menu->setStyle(menuStyle);
}

IconToolButton::~IconToolButton() = default;

QAction* IconToolButton::addMenuAction(const QIcon& icon, const QString& text)
{
    if (!m_menu)
        return nullptr;
    // Must be read before the action is added, as the menu is never empty afterwards.
    const bool wasEmpty = m_menu->actions().isEmpty();
    QAction* action = m_menu->addAction(icon, text);
    if (wasEmpty) {
        setIcon(icon);
        if (!m_currentAction)
            m_currentAction = action;
    }
    return action;
}

void IconToolButton::paintEvent(QPaintEvent*)
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int width = option.rect.width();
    const int height = option.rect.height();

    QStylePainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // One undivided button face: no menu part, no icon, no text.
    QStyleOptionToolButton bevel = option;
    // Changes go to a copy, because the label and the arrow below still need the full option.
    bevel.subControls &= ~QStyle::SC_ToolButtonMenu;
    bevel.features &= ~(QStyleOptionToolButton::Menu | QStyleOptionToolButton::HasMenu);
    bevel.icon = QIcon();
    bevel.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, bevel);

    const int indicatorWidth = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);

    painter.save();
    painter.setPen(QPen(option.palette.dark(), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int separatorX = width - indicatorWidth - 1;
    painter.drawLine(separatorX, 3, separatorX, height - 3);
    painter.restore();

    // The icon keeps its place when the button is pressed or checked.
    const QSize icon = iconSize();
    // The vertical margin also serves as the left one: a 16-pixel icon in a 22-pixel-high button
    // sits at (3, 3).
    const int margin = (height - icon.height()) / 2;
    QStyleOptionToolButton label = option;
    label.rect = QRect(margin, margin, icon.width(), icon.height());
    label.state &= ~(QStyle::State_Sunken | QStyle::State_On);
    painter.drawControl(QStyle::CE_ToolButtonLabel, label);

    // Centres the 9-pixel arrow in the indicator strip: with a strip of 13 its left edge is at
    // width - 11, right of the separator at width - 14.
    option.rect = QRect(width + (indicatorWidth - 9) / 2 - indicatorWidth, height / 2 - 4, 9, 9);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, option);
}

} // namespace UtilsQt
