/*
 * Shows a list of criteria as a vertical layout of rows, composite blocks and an open editor, and
 * turns clicks and drops into changes of that list. A change of m_criteria, unless it is a store,
 * makes the observer rebuild the layout within the same call. The open editor works on m_edited, a
 * copy that storeEdited writes back to the index it was taken from. So pending edits must be saved
 * before the list changes, and m_editIndex must be set before the rebuild that reads it. Replaced
 * widgets leave the scene at once but are deleted later, because a rebuild can start in their own
 * handlers.
 */
#include "querybuilder/QueryDisplayScene.h"

#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/QueryDisplayItems.h"
#include "querybuilder/QueryEditor.h"
#include "querybuilder/StructureQueryWidget.h"

#include <QDataStream>
#include <QGraphicsLinearLayout>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QMap>
#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QTransform>
#include <QVariant>

#include <algorithm>

namespace QueryDisplay {

using CorvaneQuery::CriteriaChange;
using CorvaneQuery::QueryItem;

namespace {

// Checks the stored type because QVariant::toString converts: a number 5 would pass as "5". An
// absent role gives an invalid variant, which fails here too.
bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

QGraphicsLinearLayout* linearLayoutOf(QGraphicsWidget* widget)
{
    return widget ? dynamic_cast<QGraphicsLinearLayout*>(widget->layout()) : nullptr;
}

} // namespace

// Reads the first item of a drag in the encoding of Qt's item models: row, column, then a map from
// role to value. The order of the stream operators must match that layout. Further dragged items
// in the data are left unread.
std::optional<DroppedProperty> readDroppedProperty(const QMimeData* mimeData)
{
    const QString& format = CorvaneQuery::PropertySearchModel::dragMimeType;
    if (!mimeData || !mimeData->hasFormat(format))
        return std::nullopt;
    const QByteArray encoded = mimeData->data(format);
    QDataStream stream(encoded);
    qint32 row = 0;
    qint32 column = 0;
    QMap<int, QVariant> roles;
    stream >> row >> column >> roles;
    if (stream.status() != QDataStream::Ok)
        return std::nullopt;

    const QVariant name = roles.value(Qt::DisplayRole);
    const QVariant typeText = roles.value(CorvaneQuery::PropertySearchModel::typeRole);
    const QVariant choices = roles.value(CorvaneQuery::PropertySearchModel::valueChoicesRole);
    if (!isText(name) || !isText(typeText))
        return std::nullopt;
    // Choices may be missing, which gives an empty list below, but a value of another type rejects
    // the whole drop.
    if (choices.isValid() && choices.metaType().id() != QMetaType::QStringList)
        return std::nullopt;
    return DroppedProperty{name.toString(), typeText.toString(), choices.toStringList()};
}

QueryDisplayScene::QueryDisplayScene(QObject* parent) : QGraphicsScene(parent)
{
    m_signaller = new QueryItemSignaller(this);
    connect(m_signaller, &QueryItemSignaller::editQueryItemSignal, this,
            &QueryDisplayScene::editQueryItem);
    connect(m_signaller, &QueryItemSignaller::deleteQueryItemSignal, this,
            &QueryDisplayScene::deleteQueryItem);
    connect(m_signaller, &QueryItemSignaller::dropPropertySignal, this,
            &QueryDisplayScene::addAlternative);
    // The rebuild runs inside the call that changes the list, so item and row pointers taken
    // before such a call must not be used after it.
    m_criteria.addObserver([this](const CriteriaChange& change) {
        // An edited criterion written back is on show already, in its editor.
        if (change.kind != CriteriaChange::Stored)
            rebuild(false);
    });
    createContainer();
    addItem(m_container);
}

// Retired objects are out of the scene, so the base class would not delete them, and their
// deleteLater may never get its turn. Those already deleted are null here.
QueryDisplayScene::~QueryDisplayScene()
{
    for (const QPointer<QGraphicsObject>& retired : std::as_const(m_retired))
        delete retired.data();
    // After removeDropZone the marker has neither scene nor parent, so m_dropZone is its only
    // owner. In any other state it goes with its parent or scene.
    if (m_dropZone && !m_dropZone->scene() && !m_dropZone->parentItem())
        delete m_dropZone;
}

// Saves first, so that the returned list includes what stands in an open editor.
QList<QueryItem> QueryDisplayScene::criteria()
{
    emitSave();
    return m_criteria.items();
}

// Replaces the list without saving the open editor, whose copy belongs to the old list. The
// rebuild comes from setItems through the observer.
void QueryDisplayScene::setCriteria(const QList<QueryItem>& criteria)
{
    m_editIndex = -1;
    m_editSubIndex = -1;
    // Stored structures are written as this source reads them, as their editors would save them.
    QList<QueryItem> written = criteria;
    for (QueryItem& criterion : written)
        writeStructureCriterion(criterion, m_smartsEnabled, m_structureQueryOutput,
                                m_supportedOperators);
    m_criteria.setItems(written);
}

// An editor gets the operators when it is created, so an open one has to be made again to show the
// new set.
void QueryDisplayScene::setSupportedOperators(const std::vector<int>& supportedOperators)
{
    m_supportedOperators = supportedOperators;
    rebuild(false);
}

// The signal makes the open editor write its fields into m_edited, and the store follows. If the
// user changed nothing, the copy taken when the editor was made is put back, so merely opening and
// closing an editor leaves the criterion as it was.
void QueryDisplayScene::emitSave()
{
    emit m_signaller->saveQuerySignal();
    if (m_editing && m_editor && !m_editor->edited())
        m_edited = m_editorSource;
    storeEdited();
}

// Uses m_editedIndex and not m_editIndex: handlers such as editQueryItem have already moved
// m_editIndex to the next criterion when the old one is saved.
void QueryDisplayScene::storeEdited()
{
    if (m_editing)
        m_criteria.store(m_editedIndex, m_editedSubIndex, m_edited);
}

// Makes the editor for the copy that takeEditedCopy prepared, so it must run after that. Returns
// null when nothing is being edited or the factory has no editor for the criterion.
QGraphicsProxyWidget* QueryDisplayScene::createEditor(QueryItemSignaller* signaller,
                                                      QGraphicsItem* parent)
{
    if (!m_editing)
        return nullptr;
    const QueryEditorFactory factory(m_smartsEnabled, m_structureQueryOutput, m_supportedOperators);
    QueryEditor* editor = factory.createQueryEditor(&m_edited);
    if (!editor)
        return nullptr;
    editor->watchForEdits();
    m_editor = editor;
    m_editorSource = m_edited;
    QGraphicsProxyWidget* proxy = createEditorProxy(editor, signaller, parent);
    // The handlers belong to the editor, so they hold the scene weakly and do nothing once it is
    // gone.
    const QPointer<QueryDisplayScene> scene(this);
    editor->setCommitHandler([scene] {
        if (scene)
            scene->closeEditor();
    });
    editor->setCancelHandler([scene] {
        if (scene)
            scene->cancelEditor();
    });
    editor->setCriterionWrittenHandler([scene] {
        if (scene)
            scene->storeEdited();
    });
    return proxy;
}

// Makes an empty container with its marker as a child. The caller adds the container to the scene.
void QueryDisplayScene::createContainer()
{
    m_container = new QGraphicsWidget();
    m_dropZone = new DropZoneGraphicsItem(m_container);
    QPalette palette = m_container->palette();
    palette.setBrush(QPalette::Window, QBrush(Qt::white, Qt::SolidPattern));
    m_container->setPalette(palette);
    m_container->setAutoFillBackground(true);
    // Editors grow and shrink as their fields change; the scene follows the container.
    connect(m_container, &QGraphicsWidget::geometryChanged, this, &QueryDisplayScene::fitToView);
}

// Clears the scene for a rebuild. Callers that want the open editor's contents must call emitSave
// before, because the save connections are cut here.
void QueryDisplayScene::retireItems()
{
    // The old editors must not write into the list any more.
    disconnect(m_signaller, &QueryItemSignaller::saveQuerySignal, nullptr, nullptr);
    // A marker taken out by removeDropZone is not among the scene's items, so the loop below would
    // miss it.
    if (m_dropZone && !m_dropZone->scene() && !m_dropZone->parentItem())
        delete m_dropZone;
    // These point to items that are about to leave the scene; a later mouse or drag event must not
    // reach them.
    m_dropZone = nullptr;
    m_dragTarget = nullptr;
    m_hoverRow = nullptr;

    // Collected before anything is removed, since removal changes items(). Children go with their
    // parents.
    const QList<QGraphicsItem*> topLevel = [this] {
        QList<QGraphicsItem*> found;
        for (QGraphicsItem* item : items())
            if (!item->parentItem())
                found.append(item);
        return found;
    }();
    for (QGraphicsItem* item : topLevel) {
        removeItem(item);
        // An object may be the one whose handler led here, for example an editor that has just
        // committed, so it must live until control returns to the event loop. The list of retired
        // objects lets the destructor delete those still waiting.
        if (QGraphicsObject* object = item->toGraphicsObject()) {
            m_retired.append(object);
            object->deleteLater();
        } else {
            delete item;
        }
    }
    m_container = nullptr;
    m_retired.removeAll(nullptr);
}

QList<QueryGraphicsItem*> QueryDisplayScene::takeRows(QGraphicsItem* holder)
{
    // The rows of plain criteria; a composite block builds its own rows anew.
    QList<QueryGraphicsItem*> taken;
    QGraphicsLinearLayout* layout = linearLayoutOf(m_container);
    if (!layout)
        return taken;
    // Runs backwards so that removeAt does not shift the entries still to be visited; prepend
    // restores the order of the list.
    for (int i = layout->count() - 1; i >= 0; --i) {
        auto* row = dynamic_cast<QueryGraphicsItem*>(layout->itemAt(i));
        if (!row || row->isAlternativeRow())
            continue;
        layout->removeAt(i);
        row->setParentItem(holder); // out of the scene with its holder
        taken.prepend(row);
    }
    return taken;
}

// Lays out the whole list again and opens the editor chosen by m_editIndex and m_editSubIndex. The
// order matters: the save needs the old editor and m_edited, the rows must be taken before the old
// container is retired, and takeEditedCopy must run before the loop creates an editor.
void QueryDisplayScene::rebuild(bool save)
{
    if (save)
        emitSave();
    // Rows whose criterion did not change keep their items, words and pictures: only what
    // changed is laid out, parsed and pictured again. The holder goes when the current event
    // is handled, with the rows it still holds.
    auto* holder = new QGraphicsWidget();
    // With A, B and C on show and B deleted, A is reused at 0 and C at 1, and B's row goes with
    // the holder.
    QList<QueryGraphicsItem*> unchanged = takeRows(holder);
    retireItems();
    m_retired.append(holder);
    holder->deleteLater();
    // Lets dropEvent tell whether a change of the list has already rebuilt the scene.
    ++m_rebuilds;
    takeEditedCopy();

    if (m_criteria.isEmpty()) {
        auto* hint = new QGraphicsTextItem(tr("Drag properties here to start building a query"));
        QFont font = hint->font();
        font.setItalic(true);
        font.setWeight(QFont::Light);
        hint->setFont(font);
        hint->setZValue(100);
        addItem(hint);
    }

    createContainer();
    // At the view's width from the start, so that rows get their final width at once and
    // their pictures are made once.
    if (const QList<QGraphicsView*> shown = views(); !shown.isEmpty())
        m_container->resize(shown.first()->viewport()->width(), 0);
    auto* layout = new QGraphicsLinearLayout(Qt::Vertical);
    // The large bottom margin leaves free space below the last row, where a drop appends instead
    // of becoming an alternative.
    layout->setContentsMargins(6, 6, 6, 100);
    layout->setSpacing(3);

    for (int i = 0; i < m_criteria.size(); ++i) {
        const QueryItem* criterion = m_criteria.find(i);
        if (criterion->fieldType() == CorvaneQuery::COMPOSITE) {
            auto* block = new CompositeQueryWidget(criterion, i, this);
            if (i == m_editIndex && m_editSubIndex != -1) {
                block->setEditedSubIndex(m_editSubIndex);
                block->setZValue(10);
            }
            connect(block, &CompositeQueryWidget::compositeQueryEditedSignal, this,
                    &QueryDisplayScene::editCompositeQueryItem);
            connect(block, &CompositeQueryWidget::compositeQueryDeletedSignal, this,
                    &QueryDisplayScene::deleteCompositeQueryItem);
            // emitSave stores m_edited as soon as the signal returns, so the relay to an editor
            // inside the block has to run within the emit.
            connect(m_signaller, &QueryItemSignaller::saveQuerySignal, block,
                    &CompositeQueryWidget::saveQuerySlot, Qt::DirectConnection);
            layout->addItem(block);
        } else if (i == m_editIndex) {
            if (QGraphicsProxyWidget* proxy = createEditor(m_signaller, nullptr)) {
                addItem(proxy);
                layout->addItem(proxy);
            }
        } else {
            // Takes the first equal row and strikes it from the list, so two identical criteria
            // get two different rows.
            const auto kept = std::find_if(
                unchanged.begin(), unchanged.end(), [criterion](const QueryGraphicsItem* row) {
                    return row->criterion() && *row->criterion() == *criterion;
                });
            QueryGraphicsItem* row = nullptr;
            if (kept != unchanged.end()) {
                row = *kept;
                unchanged.erase(kept);
                row->reuseAt(i);
            } else {
                row = new QueryGraphicsItem(criterion, i, nullptr);
                row->setZValue(1);
            }
            layout->addItem(row);
            row->setSignaller(m_signaller);
        }
    }

    layout->addStretch(1);
    // Setting the layout makes the container the parent of the reused rows. Until then they belong
    // to the holder and would be deleted with it.
    m_container->setLayout(layout);
    m_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addItem(m_container);
    fitToView();
}

// Copies the criterion to edit and notes where it came from. For a composite at index 2 with
// alternative 1 chosen, it copies that alternative and storeEdited later writes to (2, 1). A
// composite with no alternative chosen leaves m_editing false.
void QueryDisplayScene::takeEditedCopy()
{
    // A plain criterion is edited itself, a composite one in the alternative chosen.
    const QueryItem* edited = m_criteria.find(m_editIndex);
    m_editedIndex = m_editIndex;
    m_editedSubIndex = -1;
    if (edited && edited->fieldType() == CorvaneQuery::COMPOSITE) {
        m_editedSubIndex = m_editSubIndex;
        edited = m_editSubIndex == -1 ? nullptr : m_criteria.find(m_editIndex, m_editSubIndex);
    }
    m_editing = edited != nullptr;
    m_edited = edited ? *edited : QueryItem();
}

// Fits the container to the first view and the scene rectangle to the container. With a 400 by 300
// viewport, a minimum width of 520 and a preferred height of 450, the scene becomes 520 by 450.
// The resize can call this again through geometryChanged; that ends once the size stays the same.
void QueryDisplayScene::fitToView()
{
    const QList<QGraphicsView*> sceneViews = views();
    if (sceneViews.isEmpty() || !m_container)
        return;
    QRectF area = sceneViews.first()->viewport()->rect();
    emit minimumWidthChanged(m_container->effectiveSizeHint(Qt::MinimumSize).width());
    m_container->resize(area.width(), m_container->size().height());
    // An editor wider than the view keeps its minimum width; the scene follows it, so that the
    // view's scroll bar reaches the editor's far side.
    if (m_container->size().width() > area.width())
        area.setWidth(m_container->size().width());
    const qreal preferredHeight = m_container->effectiveSizeHint(Qt::PreferredSize).height();
    if (preferredHeight > area.height())
        area.setHeight(preferredHeight);
    setSceneRect(area);
}

// Returns the index at which a drop at this height would insert. With A ending at 40, the marker
// at 60 and B at 100, a height of 50 or 80 gives 1, before B, and 150 gives 2, the end. Only lower
// edges are compared, so a gap counts to the entry below it.
int QueryDisplayScene::dropIndexAt(const QPointF& scenePosition) const
{
    const QGraphicsLinearLayout* layout = linearLayoutOf(m_container);
    if (!layout || layout->count() == 0)
        return 0;
    // Counted in criteria: the marker stands for the place it shows, not for an entry.
    int criteria = 0;
    for (int i = 0; i < layout->count(); ++i) {
        const QGraphicsLayoutItem* item = layout->itemAt(i);
        const QRectF bounds = item->graphicsItem() ? item->graphicsItem()->sceneBoundingRect()
                                                   : m_container->mapRectToScene(item->geometry());
        if (scenePosition.y() < bounds.bottom())
            return criteria;
        if (item != m_dropZone)
            ++criteria;
    }
    return criteria;
}

// Returns the marker's place in the layout, or -1 when it is not shown. As criteria have one entry
// each, this equals the number of criteria before the marker, and dropEvent inserts at it.
int QueryDisplayScene::dropZoneIndex() const
{
    const QGraphicsLinearLayout* layout = linearLayoutOf(m_container);
    for (int i = 0; layout && m_dropZone && i < layout->count(); ++i)
        if (layout->itemAt(i) == m_dropZone)
            return i;
    return -1;
}

// Moves the marker in front of the criterion with this index. It is removed first, so the index
// counts criteria only: from A, marker, B with index 2 the layout becomes A, B, marker. A marker
// already in place is left alone, which spares a new layout on each move of the pointer.
void QueryDisplayScene::placeDropZone(int index)
{
    QGraphicsLinearLayout* layout = linearLayoutOf(m_container);
    if (!layout || !m_dropZone)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        if (layout->itemAt(i) == m_dropZone) {
            if (i == index)
                return;
            layout->removeAt(i);
            break;
        }
    }
    // removeDropZone leaves the marker without a parent; this brings it back into the scene.
    if (!m_dropZone->parentItem())
        m_dropZone->setParentItem(m_container);
    layout->insertItem(std::min(index, int(layout->count())), m_dropZone);
}

void QueryDisplayScene::removeDropZone()
{
    QGraphicsLinearLayout* layout = linearLayoutOf(m_container);
    if (!layout || !m_dropZone)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        if (layout->itemAt(i) == m_dropZone) {
            layout->removeAt(i);
            break;
        }
    }
    // Removal from the layout does not take an item out of the scene. From here on retireItems or
    // the destructor has to delete the marker, unless placeDropZone uses it again.
    if (m_dropZone->scene())
        removeItem(m_dropZone);
}

QGraphicsItem* QueryDisplayScene::topmostItemAt(const QPointF& scenePosition) const
{
    return itemAt(scenePosition, QTransform());
}

void QueryDisplayScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    event->acceptProposedAction();
    QGraphicsItem* item = topmostItemAt(event->scenePos());
    if (!item) {
        placeDropZone(dropIndexAt(event->scenePos()));
        return;
    }
    if (DropTarget* target = dropTargetOf(item))
        target->setDropHighlight(true);
    else
        placeDropZone(dropIndexAt(event->scenePos()));
    m_dragTarget = item;
}

void QueryDisplayScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    event->acceptProposedAction();
    QGraphicsItem* item = topmostItemAt(event->scenePos());
    DropTarget* target = dropTargetOf(item);
    // Highlights change only when the pointer reaches another item, while the marker below is
    // updated on every move.
    if (item != m_dragTarget) {
        if (DropTarget* previous = dropTargetOf(m_dragTarget))
            previous->setDropHighlight(false);
        if (target) {
            target->setDropHighlight(true);
            removeDropZone();
        }
        m_dragTarget = item;
    }
    // Over a gap, an editor or empty space the marker follows the pointer, so that it always
    // shows where the drop goes.
    if (!target)
        placeDropZone(dropIndexAt(event->scenePos()));
}

void QueryDisplayScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsScene::dragLeaveEvent(event);
    if (DropTarget* target = dropTargetOf(m_dragTarget))
        target->setDropHighlight(false);
    removeDropZone();
    m_dragTarget = nullptr;
}

// Puts the property into the criterion under the pointer or inserts a new criterion. Data that
// cannot be read only undoes the drag's display and leaves the list and the open editor as they
// are.
void QueryDisplayScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    const std::optional<DroppedProperty> dropped = readDroppedProperty(event->mimeData());
    if (!dropped) {
        if (DropTarget* target = dropTargetOf(m_dragTarget))
            target->setDropHighlight(false);
        removeDropZone();
        m_dragTarget = nullptr;
        event->ignore();
        return;
    }

    // The drop goes where the drag showed it would: into the highlighted criterion or at the
    // marker. Rows move as the marker comes and goes, so the item now under a pointer held
    // still may be another one. A drop without a drag before it goes by its position.
    DropTarget* target = dropTargetOf(m_dragTarget);
    const int marked = dropZoneIndex();
    if (!target && marked < 0)
        target = dropTargetOf(topmostItemAt(event->scenePos()));
    const int at = marked >= 0 ? marked : dropIndexAt(event->scenePos());

    // Saved while the editor's index still fits the list. A store does not rebuild, so the target
    // found above is still valid below.
    emitSave();
    m_editIndex = -1;
    const int rebuilds = m_rebuilds;
    int inserted = -1;
    const CorvaneQuery::FieldType fieldType = CorvaneQuery::fieldTypeFromKeyword(dropped->typeText);
    if (target) {
        target->dropProperty(dropped->name, dropped->typeText, dropped->choices);
    } else {
        inserted = at;
        QueryItem criterion(fieldType);
        criterion.setField(dropped->name);
        if (!dropped->choices.isEmpty())
            criterion.setChoices(dropped->choices);
        m_criteria.insert(inserted, criterion);
    }

    emit itemDropped(dropped->name);
    // The list's change rebuilt the scene; a target that took nothing still closes the editor.
    if (m_rebuilds == rebuilds)
        rebuild(false);
    if (inserted >= 0)
        showRow(std::min(inserted, int(m_criteria.size()) - 1));
    event->acceptProposedAction();
    m_dragTarget = nullptr;
}

void QueryDisplayScene::showRow(int queryIndex)
{
    QGraphicsLinearLayout* layout = linearLayoutOf(m_container);
    if (!layout)
        return;
    // Rows made by the rebuild may not have their geometry yet, so the layout is brought up to
    // date before their rectangles are read.
    layout->activate();
    for (int i = 0; i < layout->count(); ++i) {
        auto* row = dynamic_cast<QueryGraphicsItem*>(layout->itemAt(i));
        if (!row || row->index() != queryIndex)
            continue;
        // With some room below it: a list that fills the view shows its end, where the next
        // drop appends, rather than a row that would take the drop as an alternative.
        for (QGraphicsView* view : views())
            view->ensureVisible(row->sceneBoundingRect().adjusted(0, 0, 0, 40), 0, 0);
        return;
    }
}

void QueryDisplayScene::editQueryItem(int queryIndex)
{
    m_editIndex = queryIndex;
    m_editSubIndex = -1;
    rebuild(true);
    // Taken after the rebuild has saved the previous editor and copied the new criterion. It stays
    // the same if the editor is made again, unlike m_editorSource, so cancelling goes back to the
    // state at opening.
    m_opened = m_edited;
}

// With the editor on 2 and a deletion of 0, the edit must be stored at 2 first; afterwards that
// index would mean another criterion. If nothing was removed, the explicit rebuild still closes
// the editor.
void QueryDisplayScene::deleteQueryItem(int queryIndex)
{
    emitSave();
    m_editIndex = -1;
    if (!m_criteria.remove(queryIndex))
        rebuild(false);
}

void QueryDisplayScene::editCompositeQueryItem(int queryIndex, int subindex)
{
    m_editIndex = queryIndex;
    m_editSubIndex = subindex;
    rebuild(true);
    m_opened = m_edited;
}

void QueryDisplayScene::deleteCompositeQueryItem(int queryIndex, int subindex)
{
    // Saved first like any other change of the list, so an open editor keeps its edits.
    emitSave();
    m_editIndex = -1;
    if (!m_criteria.removeAlternative(queryIndex, subindex))
        rebuild(false);
}

// During a drop, dropEvent has already saved the editor and reset m_editIndex, so the rebuild
// caused by this change opens no editor.
void QueryDisplayScene::addAlternative(int queryIndex, const QString& name, const QString& typeText,
                                       const QStringList& choices)
{
    m_criteria.addAlternative(queryIndex, name, CorvaneQuery::fieldTypeFromKeyword(typeText),
                              choices);
}

void QueryDisplayScene::closeEditor()
{
    m_editIndex = -1;
    m_editSubIndex = -1;
    rebuild(true);
}

// The editor may already have written to the list through its written handler, so the criterion
// from the opening is stored over it. emitSave would not do here, because it asks the editor to
// write its fields again.
void QueryDisplayScene::cancelEditor()
{
    if (m_editing) {
        m_edited = m_opened;
        storeEdited();
    }
    m_editIndex = -1;
    m_editSubIndex = -1;
    rebuild(false);
}

// Items get the press first. One that none of them accepts is a click on free space, which saves
// and closes the open editor.
void QueryDisplayScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mousePressEvent(event);
    if (event->isAccepted())
        return;
    m_editIndex = -1;
    rebuild(true);
}

void QueryDisplayScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseMoveEvent(event);
    QGraphicsItem* item = topmostItemAt(event->scenePos());
    if (item == m_hoverRow)
        return;
    if (m_hoverRow)
        m_hoverRow->setHovered(false);
    // The cast gives null for anything but a plain row, so leaving the rows also ends the hover.
    m_hoverRow = qgraphicsitem_cast<QueryGraphicsItem*>(item);
    if (m_hoverRow)
        m_hoverRow->setHovered(true);
}

} // namespace QueryDisplay
