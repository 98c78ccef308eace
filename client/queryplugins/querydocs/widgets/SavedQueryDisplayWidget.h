#pragma once

// The tree of saved queries: one row per query folder, its queries below it and their notes
// below them; a click reports the query's path. Qt Widgets; it shows the SavedQueryInfo records it
// is given and reads no files itself.

#include "querydocs/widgets/SavedQueryInfo.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QTreeWidgetItem;
struct SavedQueryDisplayForm;

namespace CorvaneQuery {

/// The saved queries of the query folders as a tree: one row per folder, under it one row per
/// query and under each query its notes. It shows what it is given; a click on a row reports
/// the row's query path (empty for rows other than queries).
class SavedQueryDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SavedQueryDisplayWidget(QWidget* parent = nullptr);
    ~SavedQueryDisplayWidget() override;

    /// Appends a folder row with one row per entry, in the given order.
    void addQueryDirectory(const QString& folderName, const QList<SavedQueryInfo>& entries);
    /// Removes every row.
    void clear();
    /// The path of the first selected row; empty when none is selected or it is no query row.
    QString selectedQueryPath() const;

signals:
    void querySelectedSignal(QString path);
    void manageFilesSignal();

public slots:
    void querySelected(QTreeWidgetItem* queryItem, int column);
    void manageFilesSlot();

private:
    std::unique_ptr<SavedQueryDisplayForm> m_form;
};

} // namespace CorvaneQuery
