#pragma once

// The assay query dialog: a searchable check-box tree of assays and an aggregation level,
// returned to the script as one text. Qt Widgets over querybuilder's property tree and
// aggregation selector.

#include <QDialog>
#include <QString>
#include <QStringList>

class QDialogButtonBox;

namespace CorvaneQuery {
class AggregateSelector;
class PropertySearchModel;
class PropertySearchWidget;
} // namespace CorvaneQuery

/// Asks for a set of assays from a searchable check-box tree and an aggregation level, returned
/// as one text: the names joined by the column separator, the query separator, the level.
class AssayQueryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AssayQueryDialog(QWidget* parent = nullptr);
    ~AssayQueryDialog() override;

    CorvaneQuery::AggregateSelector* aggregateSelector() const { return m_aggregateSelector; }
    CorvaneQuery::PropertySearchWidget* assayWidget() const { return m_assayWidget; }

public slots:
    /// Runs the dialog modally; true after OK.
    bool run();
    /// Adds the assays of a property-details XML text to the tree.
    void loadAssays(QString assayDetails);
    QString selectedQuery() const;
    /// Ticks exactly the named assays and selects the level; a text without exactly one query
    /// separator changes nothing.
    void setQuery(QString query);
    void setSeparatorCharacters(QString column_separator, QString query_separator);
    /// The levels offered; the default levels for an empty list.
    void setAggregationLevels(QStringList levels);

private:
    QWidget* m_centralWidget = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    CorvaneQuery::AggregateSelector* m_aggregateSelector = nullptr;
    CorvaneQuery::PropertySearchModel* m_assayModel = nullptr;
    CorvaneQuery::PropertySearchWidget* m_assayWidget = nullptr;
    QString m_columnSeparator = QStringLiteral(",");
    QString m_querySeparator = QStringLiteral("/");
};
