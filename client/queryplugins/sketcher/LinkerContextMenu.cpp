/*
 * Turns clicks in a linker's menu into two signals: a request for the length dialog, forwarded
 * straight from its action, and the cyclicity choice, read from an exclusive pair of entries.
 * setAllowCyclic loads the present state silently, so that loading it is not reported as a choice.
 */
#include "sketcher/LinkerContextMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QSignalBlocker>

LinkerContextMenu::LinkerContextMenu(QWidget* parent) : QMenu(parent)
{
    m_cyclicityGroup = new QActionGroup(this);
    m_bondPathLengthAction =
        addAction(tr("Bond Path Length..."), this, &LinkerContextMenu::editLinkerLength);
    m_cyclicityMenu = addMenu(tr("Cyclicity"));
    m_allowCyclicAction = m_cyclicityMenu->addAction(tr("Allow Cyclic Bonds"));
    m_noCyclicAction = m_cyclicityMenu->addAction(tr("No Cyclic Bonds"));
    m_allowCyclicAction->setCheckable(true);
    m_noCyclicAction->setCheckable(true);
    m_allowCyclicAction->setChecked(true);
    m_cyclicityGroup->addAction(m_allowCyclicAction);
    m_cyclicityGroup->addAction(m_noCyclicAction);
    m_cyclicityGroup->setExclusive(true);
    m_allowCyclicAction->setToolTip(tr("Allow cyclic bonds in the direct bond path"));
    m_noCyclicAction->setToolTip(tr("Do not allow any cyclic bonds in the direct bond path"));
    connect(m_cyclicityGroup, &QActionGroup::triggered, this,
            &LinkerContextMenu::onCyclicityChanged);
}

void LinkerContextMenu::setAllowCyclic(bool allow)
{
    // The group hears nothing while the signals are blocked, so both states are set here.
    for (QAction* action : {m_allowCyclicAction, m_noCyclicAction}) {
        const QSignalBlocker blocker(action);
        // For allow = false the first entry compares true with false and is cleared, while the
        // second compares false with false and is checked.
        action->setChecked((action == m_allowCyclicAction) == allow);
    }
}

void LinkerContextMenu::setCyclicityMenuVisible(bool visible)
{
    // A submenu's entry in its parent is its menuAction, so hiding that removes the entry.
    m_cyclicityMenu->menuAction()->setVisible(visible);
}

void LinkerContextMenu::onCyclicityChanged()
{
    emit allowCyclicChanged(m_allowCyclicAction->isChecked());
}
