/*
 * Draws the criteria of a query as rows in a graphics scene and turns clicks and drops on them
 * into requests. A plain row reports its index through a signaller; a composite block holds one
 * row per alternative, listens to their shared signaller and adds its own index before passing a
 * request on. Layouts drive the geometry, and a row renders its structure picture when geometry is
 * set, so painting only reuses it. Rows hold copies of their criteria and are rebuilt or
 * renumbered from outside when the list changes.
 */
#include "querybuilder/QueryDisplayItems.h"

#include "querybuilder/CriterionTypes.h"
#include "querybuilder/QueryDisplayScene.h"
#include "querybuilder/QueryEditor.h"
#include "querybuilder/StructurePixmap.h"
#include "querydocs/CriterionCheck.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLinearLayout>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace QueryDisplay {

using CorvaneQuery::FieldType;
using CorvaneQuery::QueryItem;
using CorvaneQuery::QueryOperator;

namespace {

// Shared by the drop highlight of a row, the drop zone marker and the background and outline of a
// composite block, so that they look alike.
const QColor highlightFill(131, 183, 229);
const QColor highlightLine(31, 138, 229);

// Size for items that have no criterion to measure. The maximum is far above the preferred 300 by
// 30, so a layout may stretch them.
QSizeF markerSizeHint(Qt::SizeHint which, const QSizeF& constraint)
{
    switch (which) {
    case Qt::MinimumSize:
    case Qt::PreferredSize:
        return {300, 30};
    case Qt::MaximumSize:
        return {1000, 1000};
    default:
        return constraint;
    }
}

/// The pixel ratio of the view that shows the item, else the application's.
qreal displayPixelRatio(const QGraphicsItem* item)
{
    if (const QGraphicsScene* scene = item->scene())
        if (!scene->views().isEmpty())
            return scene->views().first()->devicePixelRatioF();
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

} // namespace

// Rows are not QObjects and need qgraphicsitem_cast, which compares the item's type number; a
// composite block is a QGraphicsObject and is found through qobject_cast. Any other item, or null,
// gives null.
DropTarget* dropTargetOf(QGraphicsItem* item)
{
    if (!item)
        return nullptr;
    if (auto* row = qgraphicsitem_cast<QueryGraphicsItem*>(item))
        return row;
    if (QGraphicsObject* object = item->toGraphicsObject())
        return qobject_cast<DropTarget*>(object);
    return nullptr;
}

// The proxy takes over the editor, so deleting the proxy deletes the editor too.
QGraphicsProxyWidget* createEditorProxy(QueryEditor* editor, QueryItemSignaller* signaller,
                                        QGraphicsItem* parent)
{
    auto* proxy = new QGraphicsProxyWidget(parent);
    proxy->setWidget(editor);
    // Lifts the editor above sibling items, which have z value 0 unless set otherwise.
    proxy->setZValue(10);
    // The direct connection runs saveQuery inside the emit, so the save is finished when the
    // sender continues.
    QObject::connect(signaller, &QueryItemSignaller::saveQuerySignal, editor,
                     &QueryEditor::saveQuery, Qt::DirectConnection);
    // A top-level widget keeps its grown size when fields are hidden again; the layout puts the
    // proxy (and with it the editor) back into its place.
    QObject::connect(proxy, &QGraphicsWidget::geometryChanged, proxy, [proxy] {
        QGraphicsLayoutItem* owner = proxy->parentLayoutItem();
        // Outside a layout there is nothing to invalidate; the cast is valid only because isLayout
        // was checked.
        if (owner && owner->isLayout())
            static_cast<QGraphicsLayout*>(owner)->invalidate();
    });
    return proxy;
}

namespace {

// A field type without a table entry is laid out as plain words.
CriterionRowLayout rowLayout(FieldType fieldType)
{
    const CriterionTypeRow* row = criterionTypeRow(fieldType);
    return row ? row->layout : CriterionRowLayout::Words;
}

} // namespace

// Joins field name and operator text with a space, then lets the type's table entry append the
// values, given the available width. Without an entry the text ends after the operator.
QString criterionDescription(const QueryItem& criterion, const QRectF& rect)
{
    const FieldType fieldType = criterion.fieldType();
    QString text = criterion.field() + QLatin1Char(' ') +
                   CorvaneQuery::operatorDisplayText(criterion.queryOperator(), fieldType);
    if (const CriterionTypeRow* row = criterionTypeRow(fieldType))
        row->describeValues(text, criterion, rect.width());
    return text;
}

// Renders the structure anew on each call. Callers that paint often should make the picture once
// and use the overload that takes it.
void paintCriterionRow(const QueryItem& criterion, QPainter* painter, const QRectF& rect,
                       qreal devicePixelRatio, const QString& problem)
{
    const QVariantList values = criterion.values();
    const QPixmap picture =
        rowLayout(criterion.fieldType()) == CriterionRowLayout::WordsBesidePicture &&
                !values.isEmpty()
            ? criterionPicture(StructureDrawing(values.first().toString()), rect, devicePixelRatio)
            : QPixmap();
    paintCriterionRow(criterion, painter, rect, picture, problem);
}

// A problem turns the text dark red and is added in brackets, except for a composite, which shows
// a fixed label.
void paintCriterionRow(const QueryItem& criterion, QPainter* painter, const QRectF& rect,
                       const QPixmap& structurePicture, const QString& problem)
{
    painter->setPen(problem.isEmpty() ? QColor(Qt::black) : QColor(170, 0, 0));
    const int wrapped = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
    const auto words = [&](const QString& separator) {
        QString text = criterionDescription(criterion, rect);
        if (!problem.isEmpty())
            text += separator + QObject::tr("(incomplete: %1)").arg(problem);
        return text;
    };
    switch (rowLayout(criterion.fieldType())) {
    case CriterionRowLayout::CompositeLabel:
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QObject::tr("Composite query"));
        return;
    case CriterionRowLayout::WordsBesidePicture: {
        // The fixed 200 matches the left inset in structurePictureArea; changing one alone would
        // make words and picture overlap or drift apart.
        const QRectF textColumn(rect.left(), rect.top(), 200, rect.height());
        painter->drawText(textColumn, wrapped, words(QStringLiteral("\n")));
        if (!structurePicture.isNull() && !criterion.values().isEmpty())
            painter->drawPixmap(structurePictureArea(rect).topLeft(), structurePicture);
        return;
    }
    case CriterionRowLayout::Words:
        break;
    }
    painter->drawText(rect, wrapped, words(QStringLiteral("  ")));
}

// For a row 300 wide, the text area is 300 - 25 = 275 and the picture gets 275 - 200 = 75, with 5
// free above and below.
QRectF structurePictureArea(const QRectF& rect)
{
    return rect.adjusted(200, 5, 0, -5);
}

// Renders in device pixels and then asks for the logical size. With a rect of 500 by 110 and a
// ratio of 2, the area is 300 by 100, the drawing is made at 600 by 200 and the icon is asked for
// 300 by 100. A drawing that gives no pixmap results in a null picture.
QPixmap criterionPicture(const StructureDrawing& drawing, const QRectF& rect,
                         qreal devicePixelRatio)
{
    const QRectF area = structurePictureArea(rect);
    const QPixmap picture = drawing.pixmap(
        QSize(int(area.width() * devicePixelRatio), int(area.height() * devicePixelRatio)));
    if (picture.isNull())
        return {};
    return QIcon(picture).pixmap(QSize(int(area.width()), int(area.height())), QIcon::Normal,
                                 QIcon::Off);
}

// Copies the criterion, so the row doesn't depend on the caller's object. A null criterion gives a
// row with only its delete button.
QueryGraphicsItem::QueryGraphicsItem(const QueryItem* criterion, int index, QGraphicsItem* parent)
    : QGraphicsLayoutItem(), QGraphicsItem(parent), m_index(index)
{
    if (criterion)
        m_criterion.emplace(*criterion);
    // Rows are made anew after every change of the list, so the check is made once here.
    if (m_criterion && m_criterion->fieldType() != CorvaneQuery::COMPOSITE) {
        if (const auto found = CorvaneQuery::criterionProblem(*m_criterion))
            m_problem = found->reason;
    }
    setToolTip(m_problem);
    // Ties the layout half of the object to its graphics half, so the layout knows which item it
    // places.
    setGraphicsItem(this);
    setAcceptDrops(true);
    setAcceptHoverEvents(true);
}

void QueryGraphicsItem::setHovered(bool hovered)
{
    m_hover = hovered;
    update();
}

// Moves an existing row to another list position and keeps its criterion, problem and picture. The
// index must be renewed because every request the row sends carries it; hover and drop marks
// belonged to the old position.
void QueryGraphicsItem::reuseAt(int index)
{
    m_index = index;
    m_hover = false;
    m_dropHighlight = false;
    update();
}

QSizeF QueryGraphicsItem::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    switch (which) {
    case Qt::MinimumSize:
    case Qt::PreferredSize: {
        const CriterionTypeRow* row =
            m_criterion ? criterionTypeRow(m_criterion->fieldType()) : nullptr;
        return {300, row ? row->rowHeight : 30.0};
    }
    case Qt::MaximumSize:
        return {1000, 1000};
    default:
        return constraint;
    }
}

// boundingRect is derived from the stored geometry, so the scene must be told before it changes.
// The picture comes last because it is sized from the new bounds.
void QueryGraphicsItem::setGeometry(const QRectF& rect)
{
    prepareGeometryChange();
    QGraphicsLayoutItem::setGeometry(rect);
    setPos(rect.topLeft());
    updateStructurePicture();
}

// Caches on two levels: a new size or pixel ratio renders the picture again from the kept drawing,
// while new text also fetches another drawing. Nothing is done if text and size both match.
void QueryGraphicsItem::updateStructurePicture()
{
    if (!m_criterion ||
        rowLayout(m_criterion->fieldType()) != CriterionRowLayout::WordsBesidePicture ||
        m_criterion->values().isEmpty()) {
        m_drawing.reset();
        m_picture = QPixmap();
        return;
    }
    const QString text = m_criterion->values().first().toString();
    const QRectF textArea = boundingRect().adjusted(5, 0, -20, 0);
    const qreal ratio = displayPixelRatio(this);
    // This is the size of the whole text area in device pixels, used as the cache key and not as
    // the picture's size.
    const QSize size(int(textArea.width() * ratio), int(textArea.height() * ratio));
    if (m_drawing && text == m_pictureText && size == m_pictureSize)
        return;
    if (!m_drawing || text != m_pictureText)
        m_drawing = recentStructureDrawing(text);
    m_pictureText = text;
    m_pictureSize = size;
    m_picture = criterionPicture(*m_drawing, textArea, ratio);
}

// In the item's own coordinates; the position in the parent is set separately in setGeometry.
QRectF QueryGraphicsItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), geometry().size());
}

void QueryGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF bounds = boundingRect();
    // These insets must equal those in updateStructurePicture, or the picture would be made for a
    // different area than it is drawn in.
    const QRectF textArea = bounds.adjusted(5, 0, -20, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset centres the 1-wide line on pixels, keeping it sharp and inside the
    // bounds.
    const QRectF outline = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    // A drop highlight takes precedence over hovering.
    if (m_dropHighlight) {
        painter->setBrush(highlightFill);
        painter->setPen(QPen(highlightLine, 1));
        painter->drawRoundedRect(outline, 5, 5);
    } else if (m_hover) {
        painter->setBrush(QColor(220, 220, 220));
        painter->setPen(QPen(QColor(110, 110, 110), 1));
        painter->drawRoundedRect(outline, 5, 5);
    }

    painter->setRenderHint(QPainter::Antialiasing, false);
    // The picture was made for the row's text when its geometry was set; painting only shows it.
    if (m_criterion) {
        const QueryItem shown(*m_criterion);
        // If the text has changed since the picture was made, the row shows words alone and not a
        // structure that no longer fits.
        const bool current =
            !shown.values().isEmpty() && shown.values().first().toString() == m_pictureText;
        paintCriterionRow(shown, painter, textArea, current ? m_picture : QPixmap(), m_problem);
    }

    // In a row of 300 by 30 the button starts at x 300 - 18 = 282 and y 15 - 8 = 7. The text area
    // ends at 280, so the two never meet.
    const float x = float(bounds.right()) - 10 - 8;
    const float y = float(bounds.top()) + float(bounds.height()) / 2 - 8;
    // Kept in item coordinates for mousePressEvent, which tests the click against it.
    m_deleteButton = QRectF(x, y, 16, 16);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(QColor(220, 220, 220));
    QPen buttonPen(QColor(100, 100, 100), 1);
    painter->setPen(buttonPen);
    painter->drawRoundedRect(QRectF(x + 0.5, y + 0.5, 15, 15), 3, 3);
    buttonPen.setWidthF(1.5);
    painter->setPen(buttonPen);
    painter->drawLine(QPointF(x + 4.5, y + 4.5), QPointF(x + 11.5, y + 11.5));
    painter->drawLine(QPointF(x + 11.5, y + 4.5), QPointF(x + 4.5, y + 11.5));
    painter->restore();
}

void QueryGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A row already taken out of the scene has had its request handled.
    if (!m_signaller || !scene())
        return;
    if (m_deleteButton.contains(event->pos()))
        emit m_signaller->deleteQueryItemSignal(m_index);
    else
        emit m_signaller->editQueryItemSignal(m_index);
    // After the emit only the event is used and no member of the row, since a slot may have
    // replaced the rows.
    event->accept();
}

void QueryGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The base handler calls mousePressEvent, which may already have sent a request and led to the
    // row leaving the scene; this is why scene() is checked again afterwards.
    QGraphicsItem::mouseDoubleClickEvent(event);
    if (m_signaller && scene())
        emit m_signaller->editQueryItemSignal(m_index);
}

void QueryGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseMoveEvent(event);
    qDebug() << "Mouse moving";
}

DropTarget* QueryGraphicsItem::parentDropTarget() const
{
    return dropTargetOf(parentItem());
}

// An alternative never lights up alone: the whole block is marked, because the block receives the
// drop.
void QueryGraphicsItem::setDropHighlight(bool on)
{
    if (m_alternativeRow) {
        if (DropTarget* block = parentDropTarget())
            block->setDropHighlight(on);
    } else {
        m_dropHighlight = on;
    }
    update();
}

// The index of an alternative counts within its block, so sending it as a list position would
// address the wrong criterion. The block adds its own index instead.
void QueryGraphicsItem::dropProperty(const QString& name, const QString& typeText,
                                     const QStringList& choices)
{
    if (m_alternativeRow) {
        if (DropTarget* block = parentDropTarget())
            block->dropProperty(name, typeText, choices);
        return;
    }
    if (m_signaller)
        emit m_signaller->dropPropertySignal(m_index, name, typeText, choices);
}

DropZoneGraphicsItem::DropZoneGraphicsItem(QGraphicsItem* parent)
    : QGraphicsLayoutItem(), QGraphicsItem(parent)
{
    setGraphicsItem(this);
}

// Follows the same order as the rows: announce the change, store the geometry, then move the item.
void DropZoneGraphicsItem::setGeometry(const QRectF& rect)
{
    prepareGeometryChange();
    QGraphicsLayoutItem::setGeometry(rect);
    setPos(rect.topLeft());
}

QRectF DropZoneGraphicsItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), geometry().size());
}

QSizeF DropZoneGraphicsItem::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    return markerSizeHint(which, constraint);
}

void DropZoneGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF bounds = boundingRect();
    // Outside the layout the marker has no geometry and nothing to show.
    if (bounds.isEmpty())
        return;
    painter->save();
    painter->setBrush(QBrush(highlightLine, Qt::FDiagPattern));
    painter->setPen(QPen(highlightLine, 3));
    painter->drawRoundedRect(bounds, 5, 5);
    painter->restore();
}

// Lets a text item take part in a layout. The layout deletes this wrapper, and the wrapper deletes
// the text item.
QueryLabelItem::QueryLabelItem(const QString& text)
    : m_text(text), m_textItem(new QGraphicsTextItem(text))
{
    setGraphicsItem(m_textItem);
    setOwnedByLayout(true);
}

QueryLabelItem::~QueryLabelItem()
{
    delete m_textItem;
}

// Only moves the text; the extra space a layout grants is left empty.
void QueryLabelItem::setGeometry(const QRectF& rect)
{
    QGraphicsLayoutItem::setGeometry(rect);
    m_textItem->setPos(rect.topLeft());
}

QSizeF QueryLabelItem::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    return markerSizeHint(which, constraint);
}

// The signaller has to exist before buildRows, which hands it to each row. A null criterion
// becomes an empty one and so gives a block without rows.
CompositeQueryWidget::CompositeQueryWidget(const QueryItem* criterion, int index,
                                           QueryDisplayScene* scene)
    : QGraphicsWidget(), m_criterion(criterion ? *criterion : QueryItem()), m_index(index),
      m_scene(scene)
{
    m_signaller = new QueryItemSignaller(this);
    connect(m_signaller, &QueryItemSignaller::editQueryItemSignal, this,
            &CompositeQueryWidget::compositeQueryEdited);
    connect(m_signaller, &QueryItemSignaller::deleteQueryItemSignal, this,
            &CompositeQueryWidget::compositeQueryDeleted);
    QPalette shade = palette();
    shade.setBrush(QPalette::Window, QBrush(highlightFill, Qt::SolidPattern));
    setPalette(shade);
    // Without this flag the shaded Window brush set above would not be painted.
    setAutoFillBackground(true);
    buildRows();
}

// Rebuilds all rows, so pointers to earlier rows or the earlier editor are invalid afterwards. An
// index that matches no alternative shows them all as plain rows.
void CompositeQueryWidget::setEditedSubIndex(int subindex)
{
    m_editedSubIndex = subindex;
    buildRows();
}

// Alternates rows with OR labels. With three alternatives and sub-index 1 edited, the layout holds
// row 0, OR, the editor, OR, row 2; each row keeps its position among the alternatives as its
// index, not its place in the layout.
void CompositeQueryWidget::buildRows()
{
    if (QGraphicsLayout* old = layout()) {
        // Deleting a layout item also takes it out of its layout, so the count falls and the loop
        // ends.
        while (old->count() > 0)
            delete old->itemAt(0);
    }
    // The old editor is gone; only the one made below may be asked to save.
    disconnect(m_signaller, &QueryItemSignaller::saveQuerySignal, nullptr, nullptr);

    auto* rows = new QGraphicsLinearLayout(Qt::Vertical);
    // With no margin on the right, an alternative's delete button is as far from the block's edge
    // as a plain row's is from its own.
    rows->setContentsMargins(6, 6, 0, 6);
    const QList<QueryItem>& alternatives = m_criterion.subItems();
    for (int s = 0; s < alternatives.size(); ++s) {
        const QueryItem* alternative = &alternatives.at(s);
        if (s > 0)
            rows->addItem(new QueryLabelItem(tr("OR")));
        if (s == m_editedSubIndex && m_scene) {
            // The scene holds the copy the editor writes into and takes it back at each save.
            if (QGraphicsProxyWidget* proxy = m_scene->createEditor(m_signaller, this))
                rows->addItem(proxy);
            continue;
        }
        auto* row = new QueryGraphicsItem(alternative, s, this);
        row->setSignaller(m_signaller);
        row->setAlternativeRow(true);
        rows->addItem(row);
    }
    // The widget takes ownership of the new layout and deletes the emptied old one.
    setLayout(rows);
}

void CompositeQueryWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                 QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    if (!m_dropHighlight)
        return;
    painter->save();
    QPainterPath outline;
    outline.addRoundedRect(rect(), 5, 5);
    painter->setPen(QPen(highlightLine, 3));
    painter->drawPath(outline);
    painter->restore();
}

void CompositeQueryWidget::setDropHighlight(bool on)
{
    m_dropHighlight = on;
    update();
}

// A drop on the block becomes a further alternative of the criterion at m_index.
void CompositeQueryWidget::dropProperty(const QString& name, const QString& typeText,
                                        const QStringList& choices)
{
    if (m_scene)
        m_scene->addAlternative(m_index, name, typeText, choices);
}

// Receives the index of an alternative from a row and completes it with the block's position, so
// listeners can locate the criterion in the list.
void CompositeQueryWidget::compositeQueryEdited(int subindex)
{
    emit compositeQueryEditedSignal(m_index, subindex);
}

void CompositeQueryWidget::compositeQueryDeleted(int subindex)
{
    emit compositeQueryDeletedSignal(m_index, subindex);
}

// The editor has saved by the time this returns, as it is connected directly. Without an open
// editor the signal has no receiver from buildRows and nothing is saved.
void CompositeQueryWidget::saveQuerySlot()
{
    emit m_signaller->saveQuerySignal();
}

} // namespace QueryDisplay
