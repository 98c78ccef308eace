// The table of atom-constraint entries, walked whole: each quick value of the atom menu gives a
// constraint its own entry owns, which the atom dialog shows on its rows and writes back
// unchanged, and which the entry's "Any" removes again.

#include "sketcher/AtomConstraintEntries.h"
#include "query/AtomConstraints.h"
#include "query/QueryAtom.h"
#include "sketcher/AtomConstraintDialog.h"
#include "sketcher/QueryAtomContextMenu.h"
#include "smarts/SmartsWriter.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr auto carbon = static_cast<corvane::ElementType>(6);

// Looks only at the menu's own actions, not inside submenus, and compares the whole visible text.
// A caller must therefore pass the text as translated for the menu; the result is null when no
// action matches.
QAction* actionOf(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

std::string smartsOf(const QueryAtom& atom)
{
    // Every text the test compares comes from this one call with the same options, so two texts
    // can differ only through the atoms themselves.
    SmartsWriter writer(0);
    return writer.atomSmarts(atom, AtomSmartsFlags::BracketAtom, {}, true);
}

} // namespace

TEST(AtomConstraintEntries, EachQuickValueShowsInTheDialogAndWritesBackUnchanged)
{
    QueryAtomContextMenu menu;
    AtomConstraintPtr selected;
    QObject::connect(&menu, &QueryAtomContextMenu::constraintSelected,
                     [&](AtomConstraintPtr constraint) { selected = constraint; });
    AtomConstraintPtr removedPrototype;
    // The signal hands over a reference, so a clone is kept for use after trigger() has returned.
    QObject::connect(
        &menu, &QueryAtomContextMenu::removeAtomConstraint,
        [&](const AtomConstraint& prototype) { removedPrototype.reset(prototype.clone()); });
    for (const AtomConstraintEntry& entry : atomConstraintEntries()) {
        SCOPED_TRACE(entry.menuTitle);
        QMenu* entryMenu = menu.entryMenu(entry);
        ASSERT_TRUE(entryMenu);
        for (const QuickValue& quick : entry.quickValues) {
            SCOPED_TRACE(quick.text);
            // Cleared before each trigger; otherwise the constraint of the previous quick value
            // would satisfy the assertion when this action emits nothing.
            selected.reset();
            QAction* action = actionOf(
                entryMenu, QCoreApplication::translate("QueryAtomContextMenu", quick.text));
            ASSERT_TRUE(action);
            action->trigger();
            ASSERT_TRUE(selected);
            // Compares addresses: the owner must be this very element of the table, which is why
            // the loop takes entries by reference.
            EXPECT_EQ(owningAtomConstraintEntry(*selected), &entry);

            QueryAtom atom(carbon);
            atom.setConstraint(selected);
            const std::string written = smartsOf(atom);

            AtomConstraintDialog dialog(false);
            dialog.setQueryAtom(atom);
            // The SMARTS radio button must stay off, which means the dialog took the constraint
            // into its rows instead of falling back to text.
            EXPECT_FALSE(
                dialog.findChild<QRadioButton*>(QStringLiteral("smartsRadio_"))->isChecked())
                << written;
            // Starts as a bare carbon, so its text can equal the written one only if the dialog
            // itself supplies the constraint.
            QueryAtom rewritten(carbon);
            dialog.applyTo(rewritten);
            EXPECT_EQ(smartsOf(rewritten), written);

            removedPrototype.reset();
            actionOf(entryMenu, QStringLiteral("Any"))->trigger();
            ASSERT_TRUE(removedPrototype);
            removeConstraintsOfSameKind(*removedPrototype, atom);
            // Checks what is left by owner rather than expecting an empty list, since only this
            // entry's constraints have to go.
            for (const AtomConstraintPtr& left : atom.constraints())
                EXPECT_NE(owningAtomConstraintEntry(*left), &entry);
        }
    }
}

// Restricted editing leaves out exactly the restricted entries' rows and menus.
TEST(AtomConstraintEntries, RestrictedEditingHidesTheRestrictedEntries)
{
    AtomConstraintDialog dialog(true);
    QueryAtomContextMenu menu;
    menu.setHeavyAtomMenuHidden(true);
    for (const AtomConstraintEntry& entry : atomConstraintEntries()) {
        SCOPED_TRACE(entry.menuTitle);
        const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(entry.rowLabelName));
        const auto* input = dialog.findChild<QWidget*>(QString::fromLatin1(entry.inputName));
        ASSERT_TRUE(label && input);
        // The dialog is never shown, so isVisible() would be false for every row; isHidden()
        // reports only an explicit hide. The menu action's own visible flag has no such
        // dependence.
        EXPECT_EQ(label->isHidden(), entry.restricted);
        EXPECT_EQ(input->isHidden(), entry.restricted);
        EXPECT_EQ(!menu.entryMenu(entry)->menuAction()->isVisible(), entry.restricted);
    }
}
