/*
 * Builds a query atom's submenus from the table of constraint entries and turns clicks into
 * signals. The position in the table ties the parts together: the constructor appends one submenu
 * per entry in table order, and entryMenu finds a submenu by the entry's index. An entry supplies
 * the title, the quick values and the functions that make its constraints. The click handlers keep
 * references into the table, which must therefore outlive the menu.
 */
#include "sketcher/QueryAtomContextMenu.h"

#include "query/QueryAtom.h"

#include <QAction>
#include <QCoreApplication>
#include <QMetaType>

QueryAtomContextMenu::QueryAtomContextMenu(QWidget* parent) : QMenu(parent)
{
    qRegisterMetaType<AtomConstraintPtr>("AtomConstraintPtr");
    // The submenus go in first, so that they stand above the separator and the edit action; the
    // second loop fills them.
    for (const AtomConstraintEntry& entry : atomConstraintEntries())
        m_entryMenus.append(
            addMenu(QCoreApplication::translate("QueryAtomContextMenu", entry.menuTitle)));
    addSeparator();
    m_editConstraintsAction = addAction(tr("Edit Constraints..."));
    const auto entries = atomConstraintEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        buildEntryMenu(entries[i], m_entryMenus.at(static_cast<qsizetype>(i)));
}

void QueryAtomContextMenu::setHeavyAtomMenuHidden(bool hidden)
{
    for (const AtomConstraintEntry& entry : atomConstraintEntries())
        if (entry.restricted)
            entryMenu(entry)->menuAction()->setVisible(!hidden);
}

QMenu* QueryAtomContextMenu::entryMenu(const AtomConstraintEntry& entry) const
{
    const auto entries = atomConstraintEntries();
    // The index comes from the entry's address, so the argument must be the table's own element,
    // not a copy: the third element gives 2.
    const auto index = static_cast<qsizetype>(&entry - entries.data());
    return index >= 0 && index < m_entryMenus.size() ? m_entryMenus.at(index) : nullptr;
}

QMenu* QueryAtomContextMenu::elementsMenu() const
{
    // Relies on the table holding an element-type entry; the other named getters depend on theirs
    // in the same way.
    return entryMenu(
        *findAtomConstraintEntry(ElementTypeConstraint::code, AtomConstraintEntry::anyMode));
}

QMenu* QueryAtomContextMenu::hydrogenCountMenu() const
{
    return entryMenu(
        *findAtomConstraintEntry(HydrogenCountConstraint::code, HydrogenCountConstraint::Total));
}

QMenu* QueryAtomContextMenu::bondCountMenu() const
{
    return entryMenu(
        *findAtomConstraintEntry(BondCountConstraint::code, BondCountConstraint::AllBonds));
}

QMenu* QueryAtomContextMenu::heavyAtomMenu() const
{
    return entryMenu(
        *findAtomConstraintEntry(BondCountConstraint::code, BondCountConstraint::HeavyAtoms));
}

QMenu* QueryAtomContextMenu::chargeMenu() const
{
    return entryMenu(
        *findAtomConstraintEntry(FormalChargeConstraint::code, AtomConstraintEntry::anyMode));
}

void QueryAtomContextMenu::buildEntryMenu(const AtomConstraintEntry& entry, QMenu* menu)
{
    menu->addAction(tr("Any"), this, [this, &entry] {
        const AtomConstraintPtr prototype = entry.prototype(entry);
        emit removeAtomConstraint(*prototype);
    });
    if (entry.separatorAfterAny)
        menu->addSeparator();
    for (const QuickValue& quick : entry.quickValues)
        menu->addAction(QCoreApplication::translate("QueryAtomContextMenu", quick.text), this,
                        [this, &entry, value = quick.value] { emitQuickValue(entry, value); });
    menu->addSeparator();
    menu->addAction(tr("Other..."), this, entry.request);
}

void QueryAtomContextMenu::emitQuickValue(const AtomConstraintEntry& entry, int value)
{
    // Directly connected receivers hear of this removal before they get the quick value.
    if (entry.quickValuesClearAromaticity)
        emit removeAtomConstraint(AtomAromaticityConstraint());
    emit constraintSelected(entry.quick(entry, value));
}
