#pragma once

// The pop-up menu of a query atom: one-click element, hydrogen-count, bond-count, heavy-atom and
// charge constraints, and requests for the editing dialogs. It never changes the drawing; the
// sketcher that opened it applies what it emits.

#include "query/AtomConstraints.h"

#include <QMenu>

#include <initializer_list>
#include <type_traits>

class QAction;
class QuerySketcherWidget;
class GenericReactionSketcherWidget;

class QueryAtomContextMenu : public QMenu
{
    Q_OBJECT

public:
    explicit QueryAtomContextMenu(QWidget* parent = nullptr);

    void setHeavyAtomMenuHidden(bool hidden);

    /// Wires the menu to the query sketcher or the reaction sketcher that opened it; the
    /// reaction sketcher gets no heavy-atom request.
    template <class Sketcher> void connectTo(Sketcher* sketcher);

    QMenu* elementsMenu() const { return m_elementsMenu; }
    QMenu* hydrogenCountMenu() const { return m_hydrogenCountMenu; }
    QMenu* bondCountMenu() const { return m_bondCountMenu; }
    QMenu* heavyAtomMenu() const { return m_heavyAtomMenu; }
    QMenu* chargeMenu() const { return m_chargeMenu; }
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

private slots:
    void onElementTypeAnyClicked();
    void onAnyHeteroClicked();
    void onAnyHaloClicked();
    void onNotHydrogenClicked();
    void onHydrogensAnyClicked();
    void zeroHydrogensClicked();
    void oneHydrogenClicked();
    void twoHydrogensClicked();
    void threeHydrogensClicked();
    void onBondCountAnyClicked();
    void onBondCountOneClicked();
    void onBondCountTwoClicked();
    void onBondCountThreeClicked();
    void onBondCountFourClicked();
    void onHeavyAtomsAnyClicked();
    void onHeavyAtomsOneClicked();
    void onHeavyAtomsTwoClicked();
    void onHeavyAtomsThreeClicked();
    void onHeavyAtomsFourClicked();
    void onChargeAnyClicked();
    void onChargeOneClicked();
    void onChargeZeroClicked();
    void onChargeMinusOneClicked();

private:
    void buildElementsMenu();
    void buildHydrogenCountMenu();
    void buildBondCountMenu();
    void buildHeavyAtomMenu();
    void buildChargeMenu();
    /// Removes the aromaticity constraints, then adds the element list.
    void emitElementList(const std::vector<corvane::ElementType>& elements, int matchMode);
    void emitHydrogenCount(int count);
    void emitBondCount(int count, int countKind);
    void emitCharge(int charge);

    QMenu* m_elementsMenu = nullptr;
    QMenu* m_hydrogenCountMenu = nullptr;
    QMenu* m_bondCountMenu = nullptr;
    QMenu* m_heavyAtomMenu = nullptr;
    QMenu* m_chargeMenu = nullptr;
    QAction* m_editConstraintsAction = nullptr;
};

template <class Sketcher> void QueryAtomContextMenu::connectTo(Sketcher* sketcher)
{
    static_assert(std::is_same_v<Sketcher, QuerySketcherWidget> ||
                      std::is_same_v<Sketcher, GenericReactionSketcherWidget>,
                  "the atom menu serves the query and reaction sketchers");
    connect(m_editConstraintsAction, &QAction::triggered, sketcher,
            &Sketcher::onEditAtomConstraints);
    connect(this, &QueryAtomContextMenu::editHydrogenCount, sketcher,
            &Sketcher::onEditHydrogenCount);
    connect(this, &QueryAtomContextMenu::editBondCount, sketcher, &Sketcher::onEditBondCount);
    if constexpr (std::is_same_v<Sketcher, QuerySketcherWidget>)
        connect(this, &QueryAtomContextMenu::editHeavyAtoms, sketcher, &Sketcher::onEditHeavyAtoms);
    connect(this, &QueryAtomContextMenu::editCharge, sketcher, &Sketcher::onEditCharge);
    connect(this, &QueryAtomContextMenu::editElementTypes, sketcher, &Sketcher::onEditElementTypes);
    connect(this, &QueryAtomContextMenu::removeAtomConstraint, sketcher,
            &Sketcher::onAtomConstraintRemoved);
    connect(this, &QueryAtomContextMenu::constraintSelected, sketcher,
            &Sketcher::onAtomConstraintSelected);
}
