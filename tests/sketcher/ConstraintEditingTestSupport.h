#pragma once

// Drives the modal dialogs and message boxes that the constraint editors open: an action runs
// on the first modal widget that appears, and a modal widget left open is closed so that no
// test hangs.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QCheckBox;
class QMenu;
class QWidget;

namespace editingtest {

class ModalDriver : public QObject
{
public:
    /// Runs the action on the first modal widget that `accepts` takes (any when empty); other
    /// modal widgets, such as a file dialog another driver answers, are left alone.
    explicit ModalDriver(std::function<void(QWidget*)> action,
                         std::function<bool(QWidget*)> accepts = {});
    ~ModalDriver() override;
    /// True once the action ran on a modal widget.
    bool ran() const { return m_ran; }

private:
    void poll();

    std::function<void(QWidget*)> m_action;
    std::function<bool(QWidget*)> m_accepts;
    QTimer m_timer;
    int m_polls = 0;
    bool m_ran = false;
};

/// A message box's title and text as it was shown.
struct ShownMessage
{
    QString title;
    QString text;
};

/// Records the first message box and presses its OK button.
std::unique_ptr<ModalDriver> answerMessageBox(ShownMessage& shown);
/// Accepts (true) or rejects (false) the first modal dialog untouched.
std::unique_ptr<ModalDriver> finishDialog(bool accept);
/// Clicks the named push button (by object name) or the OK/Cancel of a button box after the
/// set-up ran on the dialog.
std::unique_ptr<ModalDriver> editDialog(std::function<void(QWidget*)> setUp, bool accept);

/// Toggles the check box with the space key, as a person tabbing to it would.
void toggle(QCheckBox* box);
/// Leaves exactly the named type boxes of a bond-type selection widget checked.
void checkBondTypes(QWidget* dialog, const QStringList& checkedNames);

/// Runs the action on the first pop-up menu that opens, then closes what is still open.
class PopupDriver : public QObject
{
public:
    explicit PopupDriver(std::function<void(QMenu*)> action);
    ~PopupDriver() override;
    bool ran() const { return m_ran; }

private:
    void poll();

    std::function<void(QMenu*)> m_action;
    QTimer m_timer;
    bool m_ran = false;
};

/// Walks the open menu with the arrow keys to each entry of the path, opening sub-menus with
/// Right and choosing the last entry with Return; fails when an entry cannot be reached.
void chooseMenuPath(QMenu* top, const QStringList& path);

} // namespace editingtest
