#pragma once

// The criterion editor of TEXT criteria: one value, several values one per line, or ticks in a
// filterable list of the property's value choices. Qt Widgets over QueryEditor and utilsqt's text
// filter.

#include "querybuilder/QueryEditor.h"

class QBoxLayout;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;
class QVBoxLayout;
class TextFilterWidget;

namespace QueryDisplay {

/// Edits a TEXT criterion: one value in a line, several values one per line, or, when the
/// property has value choices, ticks in a filterable list of the choices.
class TextQueryWidget : public QueryEditor
{
    Q_OBJECT

public:
    explicit TextQueryWidget(CorvaneQuery::QueryItem* criterion, QWidget* parent = nullptr);

public slots:
    /// Writes the operator and the values of the field that is shown.
    void saveQuery() override;
    void compChanged(int index);
    /// With =, != and LIKE, keeps at most one choice ticked.
    void handleItemChanged(QStandardItem* item);

protected:
    /// Enter in the single value line finishes the edit.
    void commitField(QWidget* field) override;
    /// Tab in the list of values moves the focus on, as in every other field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The single line, the multi-line field and the filterable list of choices, in the column.
    void addInputs(QBoxLayout* inputs);
    void showFieldsFor(CorvaneQuery::QueryOperator queryOperator);
    void showList();

    QLineEdit* m_singleEdit = nullptr;
    QPlainTextEdit* m_multipleEdit = nullptr;
    QVBoxLayout* m_checkableListViewLayout = nullptr;
    TextFilterWidget* m_checkableListViewFilter = nullptr;
    QListView* m_checkableListView = nullptr;
    QStandardItemModel* m_choiceModel = nullptr;
    QSortFilterProxyModel* m_choiceProxy = nullptr;
};

} // namespace QueryDisplay
