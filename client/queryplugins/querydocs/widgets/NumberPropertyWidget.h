#pragma once

// The property editor of NUMBER columns: measurement kind and unit, notation and precision,
// error value or column, qualifier column and value range. Qt Widgets over the column records and
// unit tables of querydocs.

#include "querydocs/widgets/PropertyEditor.h"

#include <boost/optional.hpp>

#include <memory>
#include <vector>

namespace QueryDataSource {

struct NumberPropertyForm;

/// Property editor of NUMBER columns: measurement kind and unit, notation and precision, error
/// value or column, qualifier column and value range.
class NumberPropertyWidget : public PropertyEditor
{
    Q_OBJECT

public:
    explicit NumberPropertyWidget(const ColumnInfoPtrs& columns, QWidget* parent = nullptr);
    ~NumberPropertyWidget() override;

    void setAvailableColumns(const QStringList& fields) override;
    /// Why the shown range is not saved (minimum above maximum); empty when it is.
    QString pendingProblem() const override;

    /// Refills the units combo with the units of the selected measurement kind.
    void fillUnits();

public slots:
    void measurementTypeChanged(int index);
    void displayTypeChanged(const QString& display_mode);
    void updateUnits(int index);
    void updateFactor(int checkState);
    void updateError(const QString& text);
    void updateErrorColumn(const QString& text);
    void updateQualifierColumn(const QString& text);
    void updatePrecision(int precision);
    void updateRangeMinValue(const QString& min);
    void updateRangeMaxValue(const QString& max);

private:
    void updateRange();
    void showRangeProblem(const QString& problem);
    /// Shows the problem and gives the columns back the ranges they had when the editor opened.
    void refuseRange(const QString& problem);

    std::unique_ptr<NumberPropertyForm> m_form;
    bool m_keepOwnBounds = false;
    QString m_rangeProblem;
    std::vector<boost::optional<ValueRange>> m_openedRanges;
};

} // namespace QueryDataSource
