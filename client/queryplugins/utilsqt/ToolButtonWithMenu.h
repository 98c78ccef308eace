#pragma once

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

class QPaintEvent;
class QShowEvent;

namespace UtilsQt {

/// A 45-pixel-wide tool button that paints its own icon at the left and, optionally, a small
/// down arrow at the right.
class ToolButtonWithMenuBase : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolButtonWithMenuBase(QWidget* parent = nullptr);
    ~ToolButtonWithMenuBase() override;

    /// Keeps the icon for this class's painting and clears the QToolButton's own icon.
    void setButtonIcon(const QIcon& icon);
    QIcon buttonIcon() const { return m_buttonIcon; }

    void setShowMenuIndicator(bool show) { m_showMenuIndicator = show; }
    bool showMenuIndicator() const { return m_showMenuIndicator; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_buttonIcon;
    bool m_showMenuIndicator = true;
};

/// A tool button that shows its own menu below (or above) itself when pressed; the menu is not
/// installed as the QToolButton's menu.
class ToolButtonWithMenu : public ToolButtonWithMenuBase
{
    Q_OBJECT

public:
    /// Popup direction that shows the menu below the button; any other value shows it above.
    static constexpr int popupBelow = 1;

    explicit ToolButtonWithMenu(QWidget* parent = nullptr);
    ~ToolButtonWithMenu() override;

    /// The menu the owner fills with actions.
    QMenu* menu() const { return m_menu; }

    void setPopupDirection(int direction) { m_popupDirection = direction; }
    int popupDirection() const { return m_popupDirection; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onPressed();
    void onMenuAboutToHide();

private:
    QPointer<QMenu> m_menu;
    int m_popupDirection = popupBelow;
};

} // namespace UtilsQt
