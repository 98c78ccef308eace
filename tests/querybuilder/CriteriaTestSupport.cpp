/*
 * Plays a person's part against a real property tree and criteria view, and turns what the scene
 * holds into lists and strings that tests can compare. Drag data comes from selecting a row in the
 * tree and asking its model for the mime data; the drag itself is then imitated by sending enter,
 * move and drop events to the view's viewport. Points are worked out in scene coordinates and
 * mapped to the viewport. Each simulated drop or click on the view ends in settle(), so that
 * positions read afterwards belong to the finished layout.
 */
#include "CriteriaTestSupport.h"

#include "querybuilder/QueryEditor.h"

#include "PropertyDetailsSamples.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsLinearLayout>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

using namespace CorvaneQuery;
using namespace QueryDisplay;

namespace criteriatest {

namespace {

// Walks the tree depth first, testing a row before its children, so the first match in display
// order wins when a name occurs twice. An invalid index means that no row has the name.
QModelIndex findProperty(const QAbstractItemModel& model, const QString& name,
                         const QModelIndex& parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString() == name)
            return index;
        if (QModelIndex inside = findProperty(model, name, index); inside.isValid())
            return inside;
    }
    return {};
}

// Alternatives are summarised by recursion, so a composite of TPSA and Project, both without
// values, becomes "[TPSA:EXISTS: OR Project:EXISTS:]". The last colon stays when there are no
// values.
QString summaryOf(const QueryItem& item)
{
    if (item.fieldType() == COMPOSITE) {
        QStringList alternatives;
        for (const QueryItem& alternative : item.subItems())
            alternatives.append(summaryOf(alternative));
        return QLatin1Char('[') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(']');
    }
    QStringList values;
    for (const QVariant& value : item.values())
        values.append(value.toString());
    return item.field() + QLatin1Char(':') + operatorToString(item.queryOperator()) +
           QLatin1Char(':') + values.join(QLatin1Char(','));
}

} // namespace

QList<QGraphicsLayoutItem*> layoutEntries(QueryDisplayScene* scene)
{
    QList<QGraphicsLayoutItem*> entries;
    // The container may be absent or carry another kind of layout; both give an empty list instead
    // of a null dereference.
    auto* layout = scene->container()
                       ? dynamic_cast<QGraphicsLinearLayout*>(scene->container()->layout())
                       : nullptr;
    if (!layout)
        return entries;
    for (int i = 0; i < layout->count(); ++i)
        entries.append(layout->itemAt(i));
    return entries;
}

namespace {

/// The layout entries of one kind, in order.
template <typename Entry> QList<Entry*> entriesOf(QueryDisplayScene* scene)
{
    QList<Entry*> found;
    for (QGraphicsLayoutItem* entry : layoutEntries(scene))
        if (auto* wanted = dynamic_cast<Entry*>(entry))
            found.append(wanted);
    return found;
}

} // namespace

QList<QueryGraphicsItem*> rows(QueryDisplayScene* scene)
{
    return entriesOf<QueryGraphicsItem>(scene);
}

QList<CompositeQueryWidget*> blocks(QueryDisplayScene* scene)
{
    return entriesOf<CompositeQueryWidget>(scene);
}

QWidget* openEditor(QueryDisplayScene* scene)
{
    // The editor's proxy, not those of the lists its fields open.
    for (QGraphicsItem* item : scene->items())
        if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item))
            if (auto* editor = qobject_cast<QueryDisplay::QueryEditor*>(proxy->widget()))
                return editor;
    return nullptr;
}

QStringList summary(const QList<QueryItem>& criteria)
{
    QStringList lines;
    for (const QueryItem& item : criteria)
        lines.append(summaryOf(item));
    return lines;
}

std::unique_ptr<QMimeData> dragData(PropertySearchWidget* tree, const QString& name)
{
    QTreeView* view = tree->propertyTree();
    const QModelIndex index = findProperty(*view->model(), name);
    EXPECT_TRUE(index.isValid()) << name.toStdString();
    // The expectation above only records the failure, so an empty object is returned here;
    // dragProperty() dereferences the result without a check.
    if (!index.isValid())
        return std::make_unique<QMimeData>();
    // A row outside the viewport could not be clicked, and its rectangle is only right once the
    // scroll has been processed.
    view->scrollTo(index);
    QApplication::processEvents();
    // A press on the name selects the row; the tree then drags its selection.
    const QRect rect = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + rect.width() / 2, rect.center().y()));
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.value(0), index);
    return std::unique_ptr<QMimeData>(view->model()->mimeData(selected));
}

bool dropOnto(QueryDisplayView* view, const QMimeData& data, QPoint viewportPoint)
{
    QWidget* target = view->viewport();
    QDragEnterEvent enter(QPoint(viewportPoint.x(), 1), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Two moves imitate a drag that travels down the view: for a target at y = 151 the pointer
    // passes y = 76 first, so the marker can open and rows can shift on the way.
    const QPoint halfway(viewportPoint.x(), (viewportPoint.y() + 1) / 2);
    for (const QPoint& point : {halfway, viewportPoint}) {
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QApplication::processEvents();
    }
    QDropEvent drop(QPointF(viewportPoint), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    settle();
    return drop.isAccepted();
}

QPoint viewPoint(QueryDisplayView* view, const QPointF& scenePoint)
{
    return view->mapFromScene(scenePoint);
}

QPoint rowPoint(QueryDisplayView* view, const QGraphicsItem* item)
{
    const QRectF bounds = item->sceneBoundingRect();
    return viewPoint(view, QPointF(bounds.left() + 60, bounds.center().y()));
}

QPoint deleteButtonPoint(QueryDisplayView* view, const QueryGraphicsItem* row)
{
    EXPECT_FALSE(row->deleteButtonRect().isEmpty()) << "row not painted yet";
    return viewPoint(view, row->mapToScene(row->deleteButtonRect().center()));
}

void click(QueryDisplayView* view, QPoint viewportPoint)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, viewportPoint);
    settle();
}

// Plain processEvents() leaves deferred deletions pending, so they are sent explicitly. Handling
// one round may post new layout, paint or delete events, hence the repetition.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The window owns the tree and the display as their parent, so neither is deleted by the fixture.
// The wait for exposure is a fatal assertion, and a fatal failure in SetUp() keeps the test body
// from running on a window without valid positions.
void CriteriaWindow::SetUp()
{
    model.loadPropertyDetailsXml(propertysamples::registry());
    tree = new PropertySearchWidget(&model, &window);
    tree->setDragEnabled(true);
    display = new QueryDisplayWidget(&window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(tree);
    layout->addWidget(display, 1);
    QObject::connect(display, &QueryDisplayWidget::itemDroppedSignal, display,
                     [this](const QString& name) { droppedNames.append(name); });
    window.resize(900, 520);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
}

bool CriteriaWindow::dragProperty(const QString& name, QPoint viewportPoint)
{
    const std::unique_ptr<QMimeData> data = dragData(tree, name);
    return dropOnto(view(), *data, viewportPoint);
}

} // namespace criteriatest
