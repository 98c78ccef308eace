/*
 * Translates between five check boxes and a single bond-type constraint. setQueryBond turns the
 * constraint's list and match mode into checks, constraint() builds a new constraint from the
 * checks, and applyTo swaps it in on a bond. "Any" stands for having no constraint and overrules
 * the other boxes, which are disabled while it is checked. No check at all means that the types
 * could not be shown, and applyTo then leaves the bond alone.
 */
#include "sketcher/BondTypeSelectionWidget.h"

#include "query/BondConstraints.h"
#include "query/QueryBond.h"

#include <boost/make_shared.hpp>

#include <QCheckBox>
#include <QGridLayout>

#include <algorithm>

namespace {

using BondType = corvane::Bond::Type;

// The boxes share row 0 of the grid; the horizontal policy decides which of them takes up spare
// width.
QCheckBox* addCheckBox(QWidget* parent, QGridLayout* grid, int column, const char* name,
                       const char* text, QSizePolicy::Policy horizontal)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setSizePolicy(horizontal, QSizePolicy::Fixed);
    grid->addWidget(box, 0, column);
    return box;
}

bool lists(const std::vector<BondType>& types, BondType type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

BondTypeSelectionWidget::BondTypeSelectionWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BondTypeSelectionWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(287, 21);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);

    m_anyCheckBox = addCheckBox(this, grid, 0, "anyCheckBox_", "Any", QSizePolicy::Expanding);
    m_singleCheckBox =
        addCheckBox(this, grid, 1, "singleCheckBox_", "Single", QSizePolicy::Maximum);
    m_doubleCheckBox =
        addCheckBox(this, grid, 2, "doubleCheckBox_", "Double", QSizePolicy::Maximum);
    m_tripleCheckBox =
        addCheckBox(this, grid, 3, "tripleCheckBox_", "Triple", QSizePolicy::Maximum);
    m_aromaticCheckBox =
        addCheckBox(this, grid, 4, "aromaticCheckBox_", "Aromatic", QSizePolicy::Maximum);

    // Connected once all boxes exist, since the slot reaches every one of them. The signal comes
    // only when the state changes, which is why setQueryBond also updates the enabled states
    // itself.
    connect(m_anyCheckBox, &QCheckBox::toggled, this, &BondTypeSelectionWidget::onAnyToggled);
}

// With no box checked this returns a constraint with an empty list rather than a null pointer, so
// applyTo tests noTypeChecked() first.
boost::shared_ptr<BondTypeConstraint> BondTypeSelectionWidget::constraint() const
{
    if (m_anyCheckBox->isChecked())
        return {};
    auto result = boost::make_shared<BondTypeConstraint>();
    const bool single = m_singleCheckBox->isChecked();
    const bool doubleBond = m_doubleCheckBox->isChecked();
    const bool triple = m_tripleCheckBox->isChecked();
    const bool aromatic = m_aromaticCheckBox->isChecked();
    // Match mode 1 negates the list: "not aromatic" stands for single, double and triple together.
    // setQueryBond reads it back to the same three checks.
    if (single && doubleBond && triple && !aromatic) {
        result->addBondType(BondType::Aromatic);
        result->setMatchMode(1);
        return result;
    }
    if (single)
        result->addBondType(BondType::Single);
    if (doubleBond)
        result->addBondType(BondType::Double);
    if (triple)
        result->addBondType(BondType::Triple);
    if (aromatic)
        result->addBondType(BondType::Aromatic);
    return result;
}

bool BondTypeSelectionWidget::setQueryBond(const QueryBond& bond)
{
    const auto found = findBondConstraints<BondTypeConstraint>(bond);
    if (found.size() > 1)
        return false;
    if (found.empty()) {
        // The type boxes may keep old checks here; they do not count, because constraint() looks
        // at "Any" first.
        m_anyCheckBox->setChecked(true);
        updateEnableStates();
        return true;
    }
    const std::vector<BondType> types = found.front()->bondTypes();
    // Every aromatic kind of bond type counts for the one "Aromatic" box, whereas constraint()
    // writes only BondType::Aromatic.
    const bool anyAromatic = std::any_of(types.begin(), types.end(), [](BondType type) {
        return corvane::isAromaticBondType(type);
    });
    // A negated list shows the orders it leaves, so that "not single" is not read back as any
    // order; for the negated aromatic list these are single, double and triple.
    const bool negated = found.front()->matchMode() == 1;
    // Comparing with negated flips each answer for a negated list. For "not single", Single gives
    // true != true, so it is unchecked, while Double, Triple and Aromatic give false != true and
    // are checked.
    m_singleCheckBox->setChecked(lists(types, BondType::Single) != negated);
    m_doubleCheckBox->setChecked(lists(types, BondType::Double) != negated);
    m_tripleCheckBox->setChecked(lists(types, BondType::Triple) != negated);
    m_aromaticCheckBox->setChecked(anyAromatic != negated);
    updateEnableStates();
    return true;
}

bool BondTypeSelectionWidget::noTypeChecked() const
{
    return !m_anyCheckBox->isChecked() && !m_singleCheckBox->isChecked() &&
           !m_doubleCheckBox->isChecked() && !m_tripleCheckBox->isChecked() &&
           !m_aromaticCheckBox->isChecked();
}

void BondTypeSelectionWidget::applyTo(QueryBond& bond) const
{
    if (noTypeChecked())
        return;
    // The old constraints go before the new one is added, so the bond ends with at most one. For
    // "Any" the pointer is null and the removal alone is the result.
    removeBondConstraintsOfSameClass(BondTypeConstraint(), bond);
    if (const auto result = constraint())
        bond.addConstraintWithOperator(chemistry::HighPrecedenceAnd, result);
}

void BondTypeSelectionWidget::onAnyToggled(bool)
{
    updateEnableStates();
}

void BondTypeSelectionWidget::updateEnableStates()
{
    // Disabling keeps the checks, so unchecking "Any" brings the earlier type choice back into
    // force.
    const bool enabled = !m_anyCheckBox->isChecked();
    for (QCheckBox* box :
         {m_singleCheckBox, m_doubleCheckBox, m_tripleCheckBox, m_aromaticCheckBox})
        box->setEnabled(enabled);
}
