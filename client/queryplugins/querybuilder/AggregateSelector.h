#pragma once

// The "Aggregate by:" row of the query window: a combo box of aggregation levels, the default
// levels when none are given. Qt Widgets over the levels of querydocs.

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;

namespace CorvaneQuery {

/// The row "Aggregate by:" with a combo box of aggregation levels; never empty, the default
/// levels "Concept", "Salt" and "Lot" when no others are given.
class AggregateSelector : public QWidget
{
    Q_OBJECT

public:
    explicit AggregateSelector(QWidget* parent = nullptr);

    /// "Concept", "Salt", "Lot", each with its id as item data; "Concept" current.
    void setDefaultAggregationLevels();
    /// The names in order (the defaults for an empty list); the first one current.
    void setAggregationLevels(const QStringList& levels);
    /// Makes the first level of exactly that name current; an unknown name changes nothing.
    void setAggregationLevel(const QString& level);
    QString aggregationLevel() const;

    QComboBox* aggregateComboBox() const { return m_aggregateComboBox; }

private:
    QHBoxLayout* m_horizontalLayout = nullptr;
    QLabel* m_label = nullptr;
    QComboBox* m_aggregateComboBox = nullptr;
};

} // namespace CorvaneQuery
