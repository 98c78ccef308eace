#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

class QIcon;
class QPaintEvent;

namespace UtilsQt {

/// Icon-only tool button with a menu of actions: the action last chosen from the menu becomes
/// the button's action and lends it its icon. The icon sits left, a small down arrow right.
class IconToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit IconToolButton(QWidget* parent = nullptr, int iconSize = 16);
    ~IconToolButton() override;

    /// Adds an action to the menu; the first one gives the button its icon and becomes the
    /// current action when there is none. Null when the button has no menu.
    QAction* addMenuAction(const QIcon& icon, const QString& text);

    /// The action a click triggers; null until one is added or chosen.
    QAction* currentAction() const { return m_currentAction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_currentAction;
};

} // namespace UtilsQt
