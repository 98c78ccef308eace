#pragma once

// The pop-up menu of a query atom: one-click element, hydrogen-count, bond-count, heavy-atom and
// charge constraints, and requests for the editing dialogs. It never changes the drawing; the
// sketcher that opened it applies what it emits.

#include "query/AtomConstraints.h"
#include "sketcher/AtomConstraintEntries.h"

#include <QList>
#include <QMenu>

#include <type_traits>

class QAction;
class QuerySketcherWidget;
class GenericReactionSketcherWidget;

class QueryAtomContextMenu : public QMenu
{
    Q_OBJECT

public:
    explicit QueryAtomContextMenu(QWidget* parent = nullptr);

    /// Hides the sub-menus of the restricted entries (heavy atoms).
    void setHeavyAtomMenuHidden(bool hidden);

    /// Wires the menu to the query sketcher or the reaction sketcher that opened it; the
    /// reaction sketcher gets no request of a restricted entry (heavy atoms).
    template <class Sketcher> void connectTo(Sketcher* sketcher);

    QMenu* elementsMenu() const;
    QMenu* hydrogenCountMenu() const;
    QMenu* bondCountMenu() const;
    QMenu* heavyAtomMenu() const;
    QMenu* chargeMenu() const;
    /// The sub-menu of an entry of atomConstraintEntries().
    QMenu* entryMenu(const AtomConstraintEntry& entry) const;
    QAction* editConstraintsAction() const { return m_editConstraintsAction; }

signals:
    /// The prototype lives only during the emission; its class is what to remove.
    void removeAtomConstraint(const AtomConstraint& prototype);
    void constraintSelected(AtomConstraintPtr constraint);
    void editHydrogenCount();
    void editBondCount();
    void editHeavyAtoms();
    void editElementTypes();
    void editCharge();

private:
    /// "Any", the quick values and "Other..." of one entry.
    void buildEntryMenu(const AtomConstraintEntry& entry, QMenu* menu);
    void emitQuickValue(const AtomConstraintEntry& entry, int value);

    QList<QMenu*> m_entryMenus; // one per entry, in table order
    QAction* m_editConstraintsAction = nullptr;
};

template <class Sketcher> void QueryAtomContextMenu::connectTo(Sketcher* sketcher)
{
    static_assert(std::is_same_v<Sketcher, QuerySketcherWidget> ||
                      std::is_same_v<Sketcher, GenericReactionSketcherWidget>,
                  "the atom menu serves the query and reaction sketchers");
    connect(m_editConstraintsAction, &QAction::triggered, sketcher,
            &Sketcher::onEditAtomConstraints);
    for (const AtomConstraintEntry& entry : atomConstraintEntries()) {
        void (Sketcher::*slot)() = nullptr;
        if constexpr (std::is_same_v<Sketcher, QuerySketcherWidget>)
            slot = entry.querySlot;
        else
            slot = entry.reactionSlot;
        if (slot)
            connect(this, entry.request, sketcher, slot);
    }
    connect(this, &QueryAtomContextMenu::removeAtomConstraint, sketcher,
            &Sketcher::onAtomConstraintRemoved);
    connect(this, &QueryAtomContextMenu::constraintSelected, sketcher,
            &Sketcher::onAtomConstraintSelected);
}
