#pragma once

// The structure query dialog: one structure criterion (drawn molecule, SMARTS query or
// predefined entries, with a match type), optionally with an aggregation level, returned as texts.
// Qt Widgets over querybuilder's structure editor and aggregation selector.

#include "querydocs/Query.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QDialogButtonBox;
class QVBoxLayout;

namespace CorvaneQuery {
class AggregateSelector;
}
namespace QueryDisplay {
class StructureQueryWidget;
}

/// Asks for one structure criterion (drawn molecule, SMARTS query or predefined SMARTS
/// entries, with a match type), optionally with an aggregation level; returns it as texts.
class StructureQueryDialog : public QDialog
{
    Q_OBJECT

public:
    /// SMARTS off, no output type, every match type, no aggregation selector.
    explicit StructureQueryDialog(QWidget* parent = nullptr);
    StructureQueryDialog(bool aggregate, bool smartsEnabled, const QString& outputType,
                         QWidget* parent = nullptr);
    ~StructureQueryDialog() override;

    QueryDisplay::StructureQueryWidget* structureWidget() const { return m_structureWidget; }
    CorvaneQuery::AggregateSelector* aggregateSelector() const { return m_aggregateSelector; }
    const CorvaneQuery::QueryItem& criterion() const { return m_criterion; }

public slots:
    /// Runs the dialog modally; true after OK.
    bool run();
    /// The structure widget's list, then the level when there is a selector.
    QStringList selectedQuery() const;
    /// Offers those of the four match types whose labels the list holds, in their fixed order.
    void setPossibleMatchTypes(QStringList matchTypes);
    void setSmartsEnabled(bool enable);
    /// The layout of selectedQuery: with a selector the last element is the level.
    void setQuery(QStringList query);
    /// With a selector: the levels offered (the default ones for an empty list).
    void setAggregationLevels(QStringList levels);

private:
    CorvaneQuery::QueryItem m_criterion{CorvaneQuery::STRUCTURE};
    QueryDisplay::StructureQueryWidget* m_structureWidget = nullptr;
    CorvaneQuery::AggregateSelector* m_aggregateSelector = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};
