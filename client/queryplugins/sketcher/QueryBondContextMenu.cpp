/*
 * Offers one-click constraints for a query bond and two checkable stereo options. A constraint
 * entry emits a newly built constraint for selection, or a prototype for removal when Any is
 * chosen. The stereo options have no slot here; connectTo joins their toggled signals directly to
 * the sketcher. Call setBond before showing the menu, since it fits the chain entry and the stereo
 * options to the bond at hand.
 */
#include "sketcher/QueryBondContextMenu.h"

#include "canvas/GraphicsBond.h"

#include <QAction>
#include <QMetaType>
#include <QSignalBlocker>

#include <boost/make_shared.hpp>

#include <utility>

namespace {

constexpr int cyclicityInRing = 0;
constexpr int cyclicityInChain = 1;
constexpr int matchModeMustNotMatch = 1;

} // namespace

QueryBondContextMenu::QueryBondContextMenu(QWidget* parent) : QMenu(parent)
{
    qRegisterMetaType<BondConstraintPtr>("BondConstraintPtr");
    m_bondTypeMenu = addMenu(tr("Bond Types"));
    m_bondTypeMenu->addAction(tr("Any"), this, &QueryBondContextMenu::onBondTypeAnyClicked);
    m_bondTypeMenu->addSeparator();
    m_bondTypeMenu->addAction(tr("Single or Double"), this,
                              &QueryBondContextMenu::onSingleDoubleClicked);
    m_bondTypeMenu->addAction(tr("Aromatic"), this, &QueryBondContextMenu::onAromaticClicked);
    m_bondTypeMenu->addAction(tr("Aliphatic"), this, &QueryBondContextMenu::onAliphaticClicked);
    m_bondTypeMenu->addSeparator();
    m_bondTypeMenu->addAction(tr("Other..."), this, &QueryBondContextMenu::editBondType);

    m_cyclicityMenu = addMenu(tr("Cyclicity"));
    m_cyclicityMenu->addAction(tr("Any"), this, &QueryBondContextMenu::onCyclictyAnyClicked);
    m_cyclicityMenu->addSeparator();
    m_ringBondAction =
        m_cyclicityMenu->addAction(tr("Ring Bond"), this, &QueryBondContextMenu::onCyclicClicked);
    m_chainBondAction =
        m_cyclicityMenu->addAction(tr("Chain Bond"), this, &QueryBondContextMenu::onACyclicClicked);

    m_matchCisOrTransAction = addAction(tr("Match Cis or Trans"));
    m_matchCisOrTransAction->setCheckable(true);
    m_matchUnspecifiedAction = addAction(tr("Match Unspecified"));
    m_matchUnspecifiedAction->setCheckable(true);
}

void QueryBondContextMenu::setBond(GraphicsBond* bond, const QList<GraphicsBond*>& selectedBonds)
{
    // Covers a null bond as well as one without a model bond; either leaves the menu in its
    // previous state.
    const corvane::BondPtr modelBond = bond ? bond->bond() : corvane::BondPtr();
    if (!modelBond)
        return;
    // Only a bond known to lie in a ring cannot be a chain bond.
    setChainBondEnabled(!static_cast<bool>(modelBond->inRing()));

    // An empty selection counts as this bond alone. With two bonds selected the cis-or-trans
    // option is hidden, even if this bond has double-bond stereo.
    const bool selectionIsThisBond =
        selectedBonds.isEmpty() || (selectedBonds.size() == 1 && selectedBonds.front() == bond);
    m_matchCisOrTransAction->setVisible(modelBond->doubleBondStereo() != corvane::NoEZStereo &&
                                        selectionIsThisBond);
    {
        // connectTo wires toggled to the sketcher, so without the blocker merely loading the state
        // would arrive there as a user's change.
        const QSignalBlocker blocker(m_matchCisOrTransAction);
        m_matchCisOrTransAction->setChecked(modelBond->doubleBondStereo() == corvane::StereoEither);
    }
    // Shown for a nonzero wedge whatever the selection, unlike the option above.
    m_matchUnspecifiedAction->setVisible(modelBond->wedge() != 0);
    {
        const QSignalBlocker blocker(m_matchUnspecifiedAction);
        m_matchUnspecifiedAction->setChecked(
            bond->annotations().boolValue(QStringLiteral("MatchUnspecifiedChirality")));
    }
}

void QueryBondContextMenu::setChainBondEnabled(bool enabled)
{
    m_chainBondAction->setEnabled(enabled);
}

// Each call makes a new constraint and completes it, types first and then mode, before emitting
// it, so receivers share no object with an earlier click.
void QueryBondContextMenu::emitBondTypes(std::vector<corvane::Bond::Type> types, int matchMode)
{
    auto constraint = boost::make_shared<BondTypeConstraint>();
    for (const corvane::Bond::Type type : types)
        constraint->addBondType(type);
    constraint->setMatchMode(matchMode);
    emit constraintSelected(constraint);
}

void QueryBondContextMenu::onBondTypeAnyClicked()
{
    emit removeBondConstraint(BondTypeConstraint());
}

void QueryBondContextMenu::onSingleDoubleClicked()
{
    emitBondTypes({corvane::Bond::Single, corvane::Bond::Double}, 0);
}

void QueryBondContextMenu::onAromaticClicked()
{
    emitBondTypes({corvane::Bond::Aromatic}, 0);
}

void QueryBondContextMenu::onAliphaticClicked()
{
    // Aliphatic is expressed as not aromatic: the same single type as the Aromatic entry, with
    // match mode 1 instead of 0.
    emitBondTypes({corvane::Bond::Aromatic}, matchModeMustNotMatch);
}

void QueryBondContextMenu::onCyclictyAnyClicked()
{
    // Built without a ring or chain value, unlike in the two slots below, because a removal goes
    // by the constraint's class.
    emit removeBondConstraint(BondCyclicityConstraint());
}

void QueryBondContextMenu::onCyclicClicked()
{
    emit constraintSelected(boost::make_shared<BondCyclicityConstraint>(cyclicityInRing));
}

void QueryBondContextMenu::onACyclicClicked()
{
    emit constraintSelected(boost::make_shared<BondCyclicityConstraint>(cyclicityInChain));
}
