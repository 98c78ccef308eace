#pragma once

// The labelled operator lists of the criteria editors and the default aggregation levels. Query
// documents only: Qt Core, no widgets.

#include "querydocs/Query.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace CorvaneQuery {

/// One labelled entry of a criteria editor's operator box.
struct OperatorChoice
{
    QString label;
    QueryOperator queryOperator = EQ;
};

/// One entry of the aggregation selector: the level's name and its id.
struct AggregationLevel
{
    QString name;
    qint32 id = 0;
};

QList<OperatorChoice> dateOperatorChoices();
QList<OperatorChoice> numberOperatorChoices();
QList<OperatorChoice> structureOperatorChoices();
QList<OperatorChoice> textOperatorChoices();
/// "Concept" 1, "Salt" 2, "Lot" 3.
QList<AggregationLevel> defaultAggregationLevels();

} // namespace CorvaneQuery
