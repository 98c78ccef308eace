#pragma once

// Edits the bond types, the ring or chain membership and, for wedged bonds, whether unspecified
// stereochemistry also matches, of query bonds.

#include <QDialog>

class BondTypeSelectionWidget;
class QCheckBox;
class QComboBox;
class QueryBond;

class BondConstraintDialog : public QDialog
{
    Q_OBJECT

public:
    /// Indices of the cyclicity choices.
    enum CyclicityChoice : int
    {
        AnyCyclicity = 0,
        RingCyclicity = 1,
        ChainCyclicity = 2,
    };

    explicit BondConstraintDialog(QWidget* parent = nullptr);

    /// Presets the dialog from the bond; the check box is shown when showMatchUnspecified.
    void setQueryBond(const QueryBond& bond, bool showMatchUnspecified, bool matchUnspecified);
    /// Replaces the bond's bond-type and cyclicity constraints by the dialog's choice; other
    /// constraints stay.
    void applyTo(QueryBond& bond) const;
    bool matchUnspecified() const;

private:
    BondTypeSelectionWidget* m_bondTypeWidget = nullptr;
    QComboBox* m_cyclicityComboBox = nullptr;
    QCheckBox* m_matchUnspecifiedCheckbox = nullptr;
    /// The cyclicity row as left by a preset that could not show the bond's cyclicity; while it
    /// stays so, OK keeps the bond's cyclicity constraints. -1 when the bond's cyclicity is shown.
    int m_unshownCyclicityIndex = -1;
};
