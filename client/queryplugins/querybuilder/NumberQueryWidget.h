#pragma once

// The criterion editor of NUMBER criteria: an operator and one value, or two for BETWEEN, with
// the field telling why a text cannot run. Qt Widgets over QueryEditor and the criterion checks of
// querydocs.

#include "querybuilder/QueryEditor.h"

class QLabel;
class QLineEdit;

namespace QueryDisplay {

/// Edits a NUMBER criterion: an operator and one value, or two for BETWEEN. The fields take
/// numbers in C notation whatever the user's locale; a text that is not one number, or BETWEEN
/// bounds out of order, is kept as typed and the field shows why it cannot run.
class NumberQueryWidget : public QueryEditor
{
    Q_OBJECT

public:
    explicit NumberQueryWidget(CorvaneQuery::QueryItem* criterion, QWidget* parent = nullptr);

    /// Why the shown fields cannot run as a criterion; empty when they can.
    QString fieldProblem() const;

public slots:
    /// Writes the operator, the value field's text and, for BETWEEN, the range field's text.
    void saveQuery() override;
    void compChanged(int index);

protected:
    void commitField(QWidget* field) override;

private:
    void showFieldsFor(CorvaneQuery::QueryOperator queryOperator);
    /// Marks each shown field that does not hold a usable number, with the reason as tool tip.
    void markFields();

    QLineEdit* m_valueEdit = nullptr;
    QLabel* m_andLabel = nullptr;
    QLineEdit* m_rangeEdit = nullptr;
};

} // namespace QueryDisplay
