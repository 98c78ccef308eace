#pragma once

#include "querybuilder/QueryEditor.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace QueryDisplay {

/// Edits a NUMBER criterion: an operator and one value, or two for BETWEEN.
class NumberQueryWidget : public QueryEditor
{
    Q_OBJECT

public:
    explicit NumberQueryWidget(CorvaneQuery::QueryItem* criterion, QWidget* parent = nullptr);

public slots:
    /// Writes the operator, the value field's text and, for BETWEEN, the range field's text.
    void saveQuery() override;
    void compChanged(int index);

private:
    void showFieldsFor(CorvaneQuery::QueryOperator queryOperator);

    QComboBox* m_operatorComboBox = nullptr;
    QLineEdit* m_valueEdit = nullptr;
    QLabel* m_andLabel = nullptr;
    QLineEdit* m_rangeEdit = nullptr;
};

} // namespace QueryDisplay
