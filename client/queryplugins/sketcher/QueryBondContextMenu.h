#pragma once

// The pop-up menu of a query bond: one-click bond-type and ring/chain constraints, the request for
// the bond-type dialog and the two stereo options. It never changes the drawing; the sketcher
// that opened it applies what it emits.

#include "query/BondConstraints.h"

#include <QList>
#include <QMenu>

#include <type_traits>

class GraphicsBond;
class QAction;
class QuerySketcherWidget;
class GenericReactionSketcherWidget;

class QueryBondContextMenu : public QMenu
{
    Q_OBJECT

public:
    explicit QueryBondContextMenu(QWidget* parent = nullptr);

    /// Enables, shows and checks the entries for the bond under the cursor and the selection.
    void setBond(GraphicsBond* bond, const QList<GraphicsBond*>& selectedBonds);
    void setChainBondEnabled(bool enabled);

    /// Wires the menu to the query sketcher or the reaction sketcher that opened it.
    template <class Sketcher> void connectTo(Sketcher* sketcher);

    QMenu* bondTypeMenu() const { return m_bondTypeMenu; }
    QMenu* cyclicityMenu() const { return m_cyclicityMenu; }
    QAction* ringBondAction() const { return m_ringBondAction; }
    QAction* chainBondAction() const { return m_chainBondAction; }
    QAction* matchCisOrTransAction() const { return m_matchCisOrTransAction; }
    QAction* matchUnspecifiedAction() const { return m_matchUnspecifiedAction; }

signals:
    void constraintSelected(BondConstraintPtr constraint);
    /// The prototype lives only during the emission; its class is what to remove.
    void removeBondConstraint(const BondConstraint& prototype);
    void editBondType();

private slots:
    void onBondTypeAnyClicked();
    void onSingleDoubleClicked();
    void onAromaticClicked();
    void onAliphaticClicked();
    void onCyclictyAnyClicked();
    void onCyclicClicked();
    void onACyclicClicked();

private:
    void emitBondTypes(std::vector<corvane::Bond::Type> types, int matchMode);

    QMenu* m_bondTypeMenu = nullptr;
    QMenu* m_cyclicityMenu = nullptr;
    QAction* m_ringBondAction = nullptr;
    QAction* m_chainBondAction = nullptr;
    QAction* m_matchCisOrTransAction = nullptr;
    QAction* m_matchUnspecifiedAction = nullptr;
};

template <class Sketcher> void QueryBondContextMenu::connectTo(Sketcher* sketcher)
{
    static_assert(std::is_same_v<Sketcher, QuerySketcherWidget> ||
                      std::is_same_v<Sketcher, GenericReactionSketcherWidget>,
                  "the bond menu serves the query and reaction sketchers");
    connect(this, &QueryBondContextMenu::editBondType, sketcher, &Sketcher::onEditBondTypes);
    connect(this, &QueryBondContextMenu::constraintSelected, sketcher,
            &Sketcher::onBondConstraintSelected);
    connect(this, &QueryBondContextMenu::removeBondConstraint, sketcher,
            &Sketcher::onBondConstraintRemoved);
    connect(m_matchCisOrTransAction, &QAction::toggled, sketcher, &Sketcher::onMatchCisOrTrans);
    connect(m_matchUnspecifiedAction, &QAction::toggled, sketcher,
            &Sketcher::onMatchUnspecifiedUpDownBond);
}
