/*
 * Answers the modal widgets and pop-up menus that code under test opens, from a timer that polls
 * every 20 ms. Opening such a widget usually blocks the caller in a nested event loop, so a test
 * creates its driver first and keeps it alive while the widget is open; the timer still fires
 * inside that loop. The first matching widget gets the action once, such as simulated clicks and
 * key presses. A modal widget that stays open afterwards fails the test and is closed, and pop-ups
 * left open are closed when the action returns.
 */
#include "ConstraintEditingTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace editingtest {

namespace {

constexpr int pollMilliseconds = 20;
// At 20 ms a poll this is about five seconds. Counting starts after the action ran, so the 251st
// later poll that still finds an accepted modal widget reports the failure.
constexpr int maximumPolls = 250;

/// The dialog's OK or Cancel: a button box's standard button, else "okButton_"/"cancelButton_".
QAbstractButton* finishingButton(QWidget* dialog, bool accept)
{
    if (auto* box = dialog->findChild<QDialogButtonBox*>())
        if (QAbstractButton* button =
                box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel))
            return button;
    return dialog->findChild<QPushButton*>(accept ? QStringLiteral("okButton_")
                                                  : QStringLiteral("cancelButton_"));
}

} // namespace

ModalDriver::ModalDriver(std::function<void(QWidget*)> action,
                         std::function<bool(QWidget*)> accepts)
    : m_action(std::move(action)), m_accepts(std::move(accepts))
{
    m_timer.setInterval(pollMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

ModalDriver::~ModalDriver() = default;

void ModalDriver::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && m_accepts && !m_accepts(modal))
        return;
    if (modal && !m_ran) {
        // Set before the action because the action may run an event loop itself; a poll arriving
        // there would otherwise start it a second time.
        m_ran = true;
        m_action(modal);
        return;
    }
    if (modal && ++m_polls > maximumPolls) {
        ADD_FAILURE() << "a modal widget stayed open: " << modal->objectName().toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

std::unique_ptr<ModalDriver> answerMessageBox(ShownMessage& shown)
{
    return std::make_unique<ModalDriver>(
        [&shown](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr) << "expected a message box";
            shown = {box->windowTitle(), box->text()};
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        },
        [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
}

std::unique_ptr<ModalDriver> finishDialog(bool accept)
{
    return editDialog([](QWidget*) {}, accept);
}

std::unique_ptr<ModalDriver> editDialog(std::function<void(QWidget*)> setUp, bool accept)
{
    // The set-up runs before the button is looked at, since filling in the dialog may be what
    // enables OK. A click on a disabled button does nothing and would leave the dialog open until
    // the poll limit.
    return std::make_unique<ModalDriver>([setUp = std::move(setUp), accept](QWidget* modal) {
        setUp(modal);
        QAbstractButton* button = finishingButton(modal, accept);
        ASSERT_NE(button, nullptr) << "no OK/Cancel button";
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

void toggle(QCheckBox* box)
{
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

void checkBondTypes(QWidget* dialog, const QStringList& checkedNames)
{
    for (const char* name :
         {"singleCheckBox_", "doubleCheckBox_", "tripleCheckBox_", "aromaticCheckBox_"}) {
        auto* box = dialog->findChild<QCheckBox*>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        if (box->isChecked() != checkedNames.contains(QLatin1String(name)))
            toggle(box);
    }
}

PopupDriver::PopupDriver(std::function<void(QMenu*)> action) : m_action(std::move(action))
{
    m_timer.setInterval(pollMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &PopupDriver::poll);
    m_timer.start();
}

PopupDriver::~PopupDriver() = default;

void PopupDriver::poll()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || m_ran)
        return;
    m_ran = true;
    m_action(menu);
    // A menu run with exec() returns only when it closes, and an open sub-menu is itself the
    // active pop-up, so this goes on until none is left.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

void chooseMenuPath(QMenu* top, const QStringList& path)
{
    QMenu* menu = top;
    for (int level = 0; level < path.size(); ++level) {
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible()) << path[level].toStdString();
        const int entries = int(menu->actions().size());
        // One key press more than there are entries: three entries allow four presses, enough to
        // go round from any starting entry. The match is tested before each press, so an entry
        // already active needs none.
        for (int step = 0; step <= entries; ++step) {
            if (menu->activeAction() && menu->activeAction()->text() == path[level])
                break;
            QTest::keyClick(menu, Qt::Key_Down);
        }
        QAction* active = menu->activeAction();
        ASSERT_TRUE(active && active->text() == path[level])
            << "cannot reach " << path[level].toStdString();
        if (level + 1 == path.size()) {
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        ASSERT_NE(active->menu(), nullptr) << path[level].toStdString() << " has no sub-menu";
        QTest::keyClick(menu, Qt::Key_Right);
        menu = active->menu();
    }
}

} // namespace editingtest
