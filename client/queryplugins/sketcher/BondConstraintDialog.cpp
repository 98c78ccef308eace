/*
 * Builds the dialog in code, presets it from a query bond and writes the choice back on request.
 * The caller runs setQueryBond, shows the dialog and then calls applyTo, because accepting only
 * closes it and changes no bond. Bond types are left to the embedded selection widget; the
 * cyclicity row is handled here. The two halves share m_unshownCyclicityIndex, which lets applyTo
 * tell an untouched row that could not show the bond from a real choice.
 */
#include "sketcher/BondConstraintDialog.h"

#include "sketcher/BondTypeSelectionWidget.h"

#include "query/BondConstraints.h"
#include "query/QueryBond.h"

#include <boost/make_shared.hpp>

#include "utilsqt/DialogHelpers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// These are the values stored in the constraint, not combo box rows: ring is value 0 but row 1,
// and chain is value 1 but row 2, since row 0 is "Any".
constexpr int ringValue = 0;
constexpr int chainValue = 1;

} // namespace

BondConstraintDialog::BondConstraintDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BondConstraintDialog"));
    setWindowTitle(QStringLiteral("Bond Constraints"));
    resize(223, 158);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* typesLabel = new QLabel(QStringLiteral("Bond Types:"), this);
    typesLabel->setObjectName(QStringLiteral("label"));
    typesLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    grid->addWidget(typesLabel, 0, 0);
    m_bondTypeWidget = new BondTypeSelectionWidget(this);
    m_bondTypeWidget->setObjectName(QStringLiteral("bondTypeWidget_"));
    grid->addWidget(m_bondTypeWidget, 0, 1, 1, 2);

    auto* cyclicityLabel = new QLabel(QStringLiteral("Cyclicity:"), this);
    cyclicityLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(cyclicityLabel, 1, 0);
    m_cyclicityComboBox = new QComboBox(this);
    m_cyclicityComboBox->setObjectName(QStringLiteral("cyclicityComboBox_"));
    // The order must match CyclicityChoice, whose values are used directly as row indices.
    m_cyclicityComboBox->addItems(
        {QStringLiteral("Any"), QStringLiteral("Ring"), QStringLiteral("Chain")});
    grid->addWidget(m_cyclicityComboBox, 1, 1);
    grid->addItem(new QSpacerItem(128, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    layout->addLayout(grid);

    m_matchUnspecifiedCheckbox = new QCheckBox(QStringLiteral("Match unspecified"), this);
    m_matchUnspecifiedCheckbox->setObjectName(QStringLiteral("matchUnspecifiedCheckbox_"));
    m_matchUnspecifiedCheckbox->setToolTip(
        QStringLiteral("Check this option to match unspecified stereo-chemistry\n"
                       "in addition to that specified by the wedge bond"));
    layout->addWidget(m_matchUnspecifiedCheckbox);

    layout->addItem(new QSpacerItem(20, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    removeContextHelpButton(this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void BondConstraintDialog::setQueryBond(const QueryBond& bond, bool showMatchUnspecified,
                                        bool matchUnspecified)
{
    // Recorded before either early return, so that a preset which gives up leaves the marker set.
    // For example, with the row at 0 and two cyclicity constraints on the bond, 0 is kept: OK with
    // row 0 leaves both constraints, while choosing row 1 replaces them.
    m_unshownCyclicityIndex = m_cyclicityComboBox->currentIndex();
    if (!m_bondTypeWidget->setQueryBond(bond))
        return;
    const auto cyclicity = findBondConstraints<BondCyclicityConstraint>(bond);
    if (cyclicity.size() > 1)
        return;
    // From here on the row speaks for the bond, so applyTo must write it even if the user changes
    // nothing.
    m_unshownCyclicityIndex = -1;
    if (cyclicity.empty()) {
        m_cyclicityComboBox->setCurrentIndex(AnyCyclicity);
    } else if (cyclicity.front()->constraintValue() == ringValue) {
        m_cyclicityComboBox->setCurrentIndex(RingCyclicity);
    } else if (cyclicity.front()->constraintValue() == chainValue) {
        m_cyclicityComboBox->setCurrentIndex(ChainCyclicity);
    }
    m_matchUnspecifiedCheckbox->setVisible(showMatchUnspecified);
    if (matchUnspecified)
        m_matchUnspecifiedCheckbox->setChecked(true);
}

void BondConstraintDialog::applyTo(QueryBond& bond) const
{
    // The types go first, because the operator read further down depends on what is on the bond by
    // then.
    m_bondTypeWidget->applyTo(bond);
    if (m_unshownCyclicityIndex >= 0 &&
        m_cyclicityComboBox->currentIndex() == m_unshownCyclicityIndex)
        return;
    // The temporary constraint only names the class to remove. This comes after the check above,
    // as removing first would lose constraints the dialog could not show.
    removeBondConstraintsOfSameClass(BondCyclicityConstraint(), bond);
    // Kept types joined by OR are and-ed with the cyclicity as a whole.
    const chemistry::AndOrOperatorType joining = bond.logicCombination().joiningOperator();
    switch (m_cyclicityComboBox->currentIndex()) {
    case RingCyclicity:
        bond.addConstraintWithOperator(joining,
                                       boost::make_shared<BondCyclicityConstraint>(ringValue));
        break;
    case ChainCyclicity:
        bond.addConstraintWithOperator(joining,
                                       boost::make_shared<BondCyclicityConstraint>(chainValue));
        break;
    // "Any" adds nothing: the removal above has already lifted the ring or chain condition.
    default:
        break;
    }
}

bool BondConstraintDialog::matchUnspecified() const
{
    // A check box keeps its state while hidden, so this also answers when the box is not shown.
    return m_matchUnspecifiedCheckbox->isChecked();
}
