#pragma once

// The criterion editor of DATE criteria: before, since or on one date, or between two. Qt Widgets
// over QueryEditor and the criteria of querydocs.

#include "querybuilder/QueryEditor.h"

class QDateEdit;
class QLabel;

namespace QueryDisplay {

/// Edits a DATE criterion: BEFORE, SINCE or ON one date, or BETWEEN two; dates are stored as
/// "yyyy-MM-dd" texts.
class DateQueryWidget : public QueryEditor
{
    Q_OBJECT

public:
    static const QString dateFormat;

    explicit DateQueryWidget(CorvaneQuery::QueryItem* criterion, QWidget* parent = nullptr);

public slots:
    void saveQuery() override;
    void compChanged(int index);

protected:
    /// Enter in a date field finishes the edit.
    void commitField(QWidget* field) override;

private:
    QDateEdit* createDateEdit(const char* name);
    /// "no date chosen" stands beside the fields while a shown one holds none.
    void showWhetherChosen();

    QDateEdit* m_dateEdit = nullptr;
    QLabel* m_andLabel = nullptr;
    QDateEdit* m_secondDateEdit = nullptr;
    QLabel* m_noDateLabel = nullptr;
};

} // namespace QueryDisplay
