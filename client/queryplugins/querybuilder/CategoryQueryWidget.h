#pragma once

#include "querybuilder/QueryEditor.h"

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QVBoxLayout;

namespace QueryDisplay {

/// The form of a CATEGORY criterion; it offers no choices yet, and saving leaves the criterion
/// as it was.
class CategoryQueryWidget : public QueryEditor
{
    Q_OBJECT

public:
    explicit CategoryQueryWidget(CorvaneQuery::QueryItem* criterion, QWidget* parent = nullptr);

public slots:
    void saveQuery() override;

private:
    QHBoxLayout* m_horizontalLayout_2 = nullptr;
    QVBoxLayout* m_verticalLayout_2 = nullptr;
    QHBoxLayout* m_horizontalLayout = nullptr;
    QLineEdit* m_propertyEdit = nullptr;
    QComboBox* m_operatorComboBox = nullptr;
    QVBoxLayout* m_verticalLayout = nullptr;
    QListWidget* m_listWidget = nullptr;
};

} // namespace QueryDisplay
