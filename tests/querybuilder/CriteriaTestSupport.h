#pragma once

// Driving the criteria view as a person does: properties dragged out of a real property tree
// onto the view, presses on rows and delete buttons, typing into the open editor.

#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/PropertySearchWidget.h"
#include "querybuilder/QueryDisplayItems.h"
#include "querybuilder/QueryDisplayScene.h"
#include "querybuilder/QueryDisplayWidget.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

class QGraphicsLayoutItem;
class QMimeData;

namespace criteriatest {

/// The entries of the view's row layout in order (rows, blocks, editors, the drop marker).
QList<QGraphicsLayoutItem*> layoutEntries(QueryDisplay::QueryDisplayScene* scene);
/// The top-level rows of the view in order.
QList<QueryDisplay::QueryGraphicsItem*> rows(QueryDisplay::QueryDisplayScene* scene);
QList<QueryDisplay::CompositeQueryWidget*> blocks(QueryDisplay::QueryDisplayScene* scene);
/// The editor open in the view, or null.
QWidget* openEditor(QueryDisplay::QueryDisplayScene* scene);
/// "field:OPERATOR:values" of each criterion, alternatives in brackets.
QStringList summary(const QList<CorvaneQuery::QueryItem>& criteria);

/// The drag data of the tree's row of that property, as the tree hands it to a drag.
std::unique_ptr<QMimeData> dragData(CorvaneQuery::PropertySearchWidget* tree, const QString& name);
/// Enters the viewport at its top edge, moves to the point and drops there; returns whether the
/// drop was accepted.
bool dropOnto(QueryDisplay::QueryDisplayView* view, const QMimeData& data, QPoint viewportPoint);

/// Viewport point of a scene point.
QPoint viewPoint(QueryDisplay::QueryDisplayView* view, const QPointF& scenePoint);
/// Middle of the row's text, away from its delete button.
QPoint rowPoint(QueryDisplay::QueryDisplayView* view, const QGraphicsItem* item);
/// Middle of the row's delete button (the row must have been painted).
QPoint deleteButtonPoint(QueryDisplay::QueryDisplayView* view,
                         const QueryDisplay::QueryGraphicsItem* row);
void click(QueryDisplay::QueryDisplayView* view, QPoint viewportPoint);
/// Lets layouts settle and rows paint.
void settle();

/// A property tree beside the criteria view in one window, as in the query window.
class CriteriaWindow : public ::testing::Test
{
protected:
    void SetUp() override;

    QueryDisplay::QueryDisplayScene* scene() const { return display->scene(); }
    QueryDisplay::QueryDisplayView* view() const { return display->view(); }
    /// Drags the property from the tree to the viewport point.
    bool dragProperty(const QString& name, QPoint viewportPoint);

    QWidget window;
    CorvaneQuery::PropertySearchModel model;
    CorvaneQuery::PropertySearchWidget* tree = nullptr;
    QueryDisplay::QueryDisplayWidget* display = nullptr;
    QStringList droppedNames;
};

} // namespace criteriatest
