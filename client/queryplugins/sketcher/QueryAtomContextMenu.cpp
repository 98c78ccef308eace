#include "sketcher/QueryAtomContextMenu.h"

#include "query/QueryAtom.h"

#include <QAction>
#include <QMetaType>

#include <boost/make_shared.hpp>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr int matchModeMustNotMatch = 1;

} // namespace

QueryAtomContextMenu::QueryAtomContextMenu(QWidget* parent) : QMenu(parent)
{
    qRegisterMetaType<AtomConstraintPtr>("AtomConstraintPtr");
    m_elementsMenu = addMenu(tr("Elements"));
    m_hydrogenCountMenu = addMenu(tr("Hydrogen Count"));
    m_bondCountMenu = addMenu(tr("Bond Count"));
    m_heavyAtomMenu = addMenu(tr("Heavy Atom Count"));
    m_chargeMenu = addMenu(tr("Charge"));
    addSeparator();
    m_editConstraintsAction = addAction(tr("Edit Constraints..."));
    buildElementsMenu();
    buildHydrogenCountMenu();
    buildBondCountMenu();
    buildHeavyAtomMenu();
    buildChargeMenu();
}

void QueryAtomContextMenu::setHeavyAtomMenuHidden(bool hidden)
{
    m_heavyAtomMenu->menuAction()->setVisible(!hidden);
}

void QueryAtomContextMenu::buildElementsMenu()
{
    QMenu* menu = m_elementsMenu;
    menu->addAction(tr("Any"), this, &QueryAtomContextMenu::onElementTypeAnyClicked);
    menu->addSeparator();
    menu->addAction(tr("Any Heteroatom"), this, &QueryAtomContextMenu::onAnyHeteroClicked);
    menu->addAction(tr("Any Halogen"), this, &QueryAtomContextMenu::onAnyHaloClicked);
    menu->addAction(tr("Not Hydrogen"), this, &QueryAtomContextMenu::onNotHydrogenClicked);
    menu->addSeparator();
    menu->addAction(tr("Other..."), this, &QueryAtomContextMenu::editElementTypes);
}

void QueryAtomContextMenu::buildHydrogenCountMenu()
{
    QMenu* menu = m_hydrogenCountMenu;
    menu->addAction(tr("Any"), this, &QueryAtomContextMenu::onHydrogensAnyClicked);
    menu->addSeparator();
    menu->addAction(tr("0"), this, &QueryAtomContextMenu::zeroHydrogensClicked);
    menu->addAction(tr("1"), this, &QueryAtomContextMenu::oneHydrogenClicked);
    menu->addAction(tr("2"), this, &QueryAtomContextMenu::twoHydrogensClicked);
    menu->addAction(tr("3"), this, &QueryAtomContextMenu::threeHydrogensClicked);
    menu->addSeparator();
    menu->addAction(tr("Other..."), this, &QueryAtomContextMenu::editHydrogenCount);
}

void QueryAtomContextMenu::buildBondCountMenu()
{
    QMenu* menu = m_bondCountMenu;
    menu->addAction(tr("Any"), this, &QueryAtomContextMenu::onBondCountAnyClicked);
    menu->addAction(tr("1"), this, &QueryAtomContextMenu::onBondCountOneClicked);
    menu->addAction(tr("2"), this, &QueryAtomContextMenu::onBondCountTwoClicked);
    menu->addAction(tr("3"), this, &QueryAtomContextMenu::onBondCountThreeClicked);
    menu->addAction(tr("4"), this, &QueryAtomContextMenu::onBondCountFourClicked);
    menu->addSeparator();
    menu->addAction(tr("Other..."), this, &QueryAtomContextMenu::editBondCount);
}

void QueryAtomContextMenu::buildHeavyAtomMenu()
{
    QMenu* menu = m_heavyAtomMenu;
    menu->addAction(tr("Any"), this, &QueryAtomContextMenu::onHeavyAtomsAnyClicked);
    menu->addAction(tr("1"), this, &QueryAtomContextMenu::onHeavyAtomsOneClicked);
    menu->addAction(tr("2"), this, &QueryAtomContextMenu::onHeavyAtomsTwoClicked);
    menu->addAction(tr("3"), this, &QueryAtomContextMenu::onHeavyAtomsThreeClicked);
    menu->addAction(tr("4"), this, &QueryAtomContextMenu::onHeavyAtomsFourClicked);
    menu->addSeparator();
    menu->addAction(tr("Other..."), this, &QueryAtomContextMenu::editHeavyAtoms);
}

void QueryAtomContextMenu::buildChargeMenu()
{
    QMenu* menu = m_chargeMenu;
    menu->addAction(tr("Any"), this, &QueryAtomContextMenu::onChargeAnyClicked);
    menu->addAction(tr("+1"), this, &QueryAtomContextMenu::onChargeOneClicked);
    menu->addAction(tr("0"), this, &QueryAtomContextMenu::onChargeZeroClicked);
    menu->addAction(tr("-1"), this, &QueryAtomContextMenu::onChargeMinusOneClicked);
    menu->addSeparator();
    menu->addAction(tr("Other..."), this, &QueryAtomContextMenu::editCharge);
}

void QueryAtomContextMenu::emitElementList(const std::vector<corvane::ElementType>& elements,
                                           int matchMode)
{
    emit removeAtomConstraint(AtomAromaticityConstraint());
    auto constraint = boost::make_shared<ElementTypeConstraint>(elements);
    constraint->setMatchMode(matchMode);
    emit constraintSelected(constraint);
}

void QueryAtomContextMenu::emitHydrogenCount(int count)
{
    auto constraint = boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(count));
    constraint->setCountMode(HydrogenCountConstraint::Total);
    emit constraintSelected(constraint);
}

void QueryAtomContextMenu::emitBondCount(int count, int countKind)
{
    auto constraint = boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(count));
    constraint->setCountMode(countKind);
    emit constraintSelected(constraint);
}

void QueryAtomContextMenu::emitCharge(int charge)
{
    emit constraintSelected(
        boost::make_shared<FormalChargeConstraint>(Conditions::makeEqualTo(charge)));
}

void QueryAtomContextMenu::onElementTypeAnyClicked()
{
    emit removeAtomConstraint(ElementTypeConstraint());
}

void QueryAtomContextMenu::onAnyHeteroClicked()
{
    emitElementList(nonHeteroatomElements(), matchModeMustNotMatch);
}

void QueryAtomContextMenu::onAnyHaloClicked()
{
    emitElementList(halogenElements(), 0);
}

void QueryAtomContextMenu::onNotHydrogenClicked()
{
    emitElementList({corvane::Hydrogen}, matchModeMustNotMatch);
}

void QueryAtomContextMenu::onHydrogensAnyClicked()
{
    emit removeAtomConstraint(HydrogenCountConstraint());
}

void QueryAtomContextMenu::zeroHydrogensClicked()
{
    emitHydrogenCount(0);
}

void QueryAtomContextMenu::oneHydrogenClicked()
{
    emitHydrogenCount(1);
}

void QueryAtomContextMenu::twoHydrogensClicked()
{
    emitHydrogenCount(2);
}

void QueryAtomContextMenu::threeHydrogensClicked()
{
    emitHydrogenCount(3);
}

void QueryAtomContextMenu::onBondCountAnyClicked()
{
    BondCountConstraint prototype;
    prototype.setCountMode(BondCountConstraint::AllBonds);
    emit removeAtomConstraint(prototype);
}

void QueryAtomContextMenu::onBondCountOneClicked()
{
    emitBondCount(1, BondCountConstraint::AllBonds);
}

void QueryAtomContextMenu::onBondCountTwoClicked()
{
    emitBondCount(2, BondCountConstraint::AllBonds);
}

void QueryAtomContextMenu::onBondCountThreeClicked()
{
    emitBondCount(3, BondCountConstraint::AllBonds);
}

void QueryAtomContextMenu::onBondCountFourClicked()
{
    emitBondCount(4, BondCountConstraint::AllBonds);
}

void QueryAtomContextMenu::onHeavyAtomsAnyClicked()
{
    BondCountConstraint prototype;
    prototype.setCountMode(BondCountConstraint::HeavyAtoms);
    emit removeAtomConstraint(prototype);
}

void QueryAtomContextMenu::onHeavyAtomsOneClicked()
{
    emitBondCount(1, BondCountConstraint::HeavyAtoms);
}

void QueryAtomContextMenu::onHeavyAtomsTwoClicked()
{
    emitBondCount(2, BondCountConstraint::HeavyAtoms);
}

void QueryAtomContextMenu::onHeavyAtomsThreeClicked()
{
    emitBondCount(3, BondCountConstraint::HeavyAtoms);
}

void QueryAtomContextMenu::onHeavyAtomsFourClicked()
{
    emitBondCount(4, BondCountConstraint::HeavyAtoms);
}

void QueryAtomContextMenu::onChargeAnyClicked()
{
    emit removeAtomConstraint(FormalChargeConstraint());
}

void QueryAtomContextMenu::onChargeOneClicked()
{
    emitCharge(1);
}

void QueryAtomContextMenu::onChargeZeroClicked()
{
    emitCharge(0);
}

void QueryAtomContextMenu::onChargeMinusOneClicked()
{
    emitCharge(-1);
}
