#pragma once

// The allowed bond orders of a query bond as check boxes ("Any", "Single", "Double", "Triple",
// "Aromatic"), read as and written from one BondTypeConstraint.

#include <boost/shared_ptr.hpp>

#include <QWidget>

class BondTypeConstraint;
class QCheckBox;
class QueryBond;

class BondTypeSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BondTypeSelectionWidget(QWidget* parent = nullptr);

    /// Empty when "Any" is checked; single, double and triple without aromatic give the negated
    /// aromatic list.
    boost::shared_ptr<BondTypeConstraint> constraint() const;
    /// Shows the bond's one bond-type constraint, or "Any" when it has none; false, and nothing
    /// changed, when it has several.
    bool setQueryBond(const QueryBond& bond);
    /// Replaces the bond's bond-type constraints by the widget's constraint.
    void applyTo(QueryBond& bond) const;
    /// True when neither "Any" nor a type is checked, as for a bond whose types the boxes could
    /// not show; applying then leaves the bond's types as they are.
    bool noTypeChecked() const;

private slots:
    void onAnyToggled(bool toggled);

private:
    void updateEnableStates();

    QCheckBox* m_anyCheckBox = nullptr;
    QCheckBox* m_singleCheckBox = nullptr;
    QCheckBox* m_doubleCheckBox = nullptr;
    QCheckBox* m_tripleCheckBox = nullptr;
    QCheckBox* m_aromaticCheckBox = nullptr;
};
