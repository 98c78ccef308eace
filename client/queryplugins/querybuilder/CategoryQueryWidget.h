#pragma once

// The criterion editor of CATEGORY criteria. Qt Widgets over QueryEditor and the criteria of
// querydocs.

#include "querybuilder/QueryEditor.h"

class QListWidget;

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
    QListWidget* m_listWidget = nullptr;
};

} // namespace QueryDisplay
