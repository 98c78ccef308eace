#pragma once

// The graphics items of the criteria view: one row per criterion with its structure picture,
// the block of a COMPOSITE criterion's alternatives, the drop targets and markers, and the
// signaller of the rows' requests. Qt's Graphics View over querydocs' criteria and this
// folder's editors and structure pictures.

#include "querydocs/Query.h"

#include <QGraphicsItem>
#include <QGraphicsLayoutItem>
#include <QGraphicsWidget>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QGraphicsProxyWidget;
class StructureDrawing;
class QGraphicsTextItem;
class QPainter;

namespace QueryDisplay {

class QueryDisplayScene;
class QueryEditor;

/// Rows and composite blocks accept properties dropped onto them.
class DropTarget
{
public:
    virtual ~DropTarget() = default;
    virtual void setDropHighlight(bool on) = 0;
    /// Adds the property as an alternative of the criterion.
    virtual void dropProperty(const QString& name, const QString& typeText,
                              const QStringList& choices) = 0;
};

} // namespace QueryDisplay

Q_DECLARE_INTERFACE(QueryDisplay::DropTarget, "DropTarget")

namespace QueryDisplay {

/// The drop target behind a scene item, or null.
DropTarget* dropTargetOf(QGraphicsItem* item);

/// Relays the rows' edit, delete and drop requests, and the view's save request to the open
/// editor.
class QueryItemSignaller : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void editQueryItemSignal(int index);
    void deleteQueryItemSignal(int index);
    void saveQuerySignal();
    /// A property dropped onto the row of criterion index, to become its alternative.
    void dropPropertySignal(int index, const QString& name, const QString& typeText,
                            const QStringList& choices);
};

/// One criterion as a line of text (with a picture for structures) and a delete button. The row
/// shows a copy of its criterion and sends its requests, by index, through its signaller.
class QueryGraphicsItem : public QGraphicsLayoutItem, public QGraphicsItem, public DropTarget
{
public:
    enum
    {
        Type = UserType + 301
    };

    QueryGraphicsItem(const CorvaneQuery::QueryItem* criterion, int index,
                      QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }
    const CorvaneQuery::QueryItem* criterion() const
    {
        return m_criterion ? &*m_criterion : nullptr;
    }
    int index() const { return m_index; }
    bool isHovered() const { return m_hover; }
    bool isDropHighlighted() const { return m_dropHighlight; }
    bool isAlternativeRow() const { return m_alternativeRow; }
    /// In item coordinates; empty until the row has been painted.
    QRectF deleteButtonRect() const { return m_deleteButton; }
    /// Why the criterion cannot run as it stands (also the row's tool tip); empty when it can.
    QString problem() const { return m_problem; }

    void setSignaller(QueryItemSignaller* signaller) { m_signaller = signaller; }
    void setAlternativeRow(bool alternative) { m_alternativeRow = alternative; }
    void setHovered(bool hovered);
    /// The row shows its unchanged criterion at another index of the view's list, without
    /// hover or drop highlight.
    void reuseAt(int index);

    void setGeometry(const QRectF& rect) override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    /// The structure picture that paint draws, made when the row's geometry changes; null for
    /// rows without one.
    QPixmap structurePicture() const { return m_picture; }

    void setDropHighlight(bool on) override;
    void dropProperty(const QString& name, const QString& typeText,
                      const QStringList& choices) override;

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    /// The composite block of an alternative row.
    DropTarget* parentDropTarget() const;
    /// Makes the structure picture for the current geometry when its text or size changed.
    void updateStructurePicture();

    std::optional<const CorvaneQuery::QueryItem> m_criterion;
    bool m_dropHighlight = false;
    bool m_alternativeRow = false;
    int m_index = 0;
    bool m_hover = false;
    QueryItemSignaller* m_signaller = nullptr;
    QRectF m_deleteButton;
    QString m_problem;
    std::shared_ptr<const StructureDrawing> m_drawing;
    QString m_pictureText;
    QSize m_pictureSize;
    QPixmap m_picture;
};

/// The hatched marker in the gap where a drop would insert.
class DropZoneGraphicsItem : public QGraphicsLayoutItem, public QGraphicsItem
{
public:
    enum
    {
        Type = UserType + 302
    };

    explicit DropZoneGraphicsItem(QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }
    void setGeometry(const QRectF& rect) override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;
};

/// A line of text in a layout ("OR" between alternatives).
class QueryLabelItem : public QGraphicsLayoutItem
{
public:
    explicit QueryLabelItem(const QString& text);
    ~QueryLabelItem() override;

    QString text() const { return m_text; }
    void setGeometry(const QRectF& rect) override;

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

private:
    QString m_text;
    QGraphicsTextItem* m_textItem = nullptr;
};

/// A COMPOSITE criterion: its alternatives as rows (one may be open in its editor) with "OR"
/// between them. The block shows a copy of its criterion; drops and the editor go to its scene.
class CompositeQueryWidget : public QGraphicsWidget, public DropTarget
{
    Q_OBJECT
    Q_INTERFACES(QueryDisplay::DropTarget)

public:
    enum
    {
        Type = UserType + 303
    };

    CompositeQueryWidget(const CorvaneQuery::QueryItem* criterion, int index,
                         QueryDisplayScene* scene);

    int type() const override { return Type; }
    const CorvaneQuery::QueryItem* criterion() const { return &m_criterion; }
    int index() const { return m_index; }
    int editedSubIndex() const { return m_editedSubIndex; }
    bool isDropHighlighted() const { return m_dropHighlight; }
    /// Shows that alternative in its editor and builds the rows again.
    void setEditedSubIndex(int subindex);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void setDropHighlight(bool on) override;
    void dropProperty(const QString& name, const QString& typeText,
                      const QStringList& choices) override;

signals:
    void compositeQueryEditedSignal(int index, int subindex);
    void compositeQueryDeletedSignal(int index, int subindex);

public slots:
    void compositeQueryEdited(int subindex);
    void compositeQueryDeleted(int subindex);
    void saveQuerySlot();

private:
    void buildRows();

    const CorvaneQuery::QueryItem m_criterion;
    bool m_dropHighlight = false;
    int m_index = 0;
    QueryItemSignaller* m_signaller = nullptr;
    int m_editedSubIndex = -1;
    QueryDisplayScene* m_scene = nullptr;
};

/// The editor in a proxy widget with z-value 10 that the signaller's save request reaches. The
/// proxy keeps to the place its layout gives it when the editor resizes itself (fields shown
/// and hidden as the operator changes).
QGraphicsProxyWidget* createEditorProxy(QueryEditor* editor, QueryItemSignaller* signaller,
                                        QGraphicsItem* parent);

/// The words on a criterion's row; the rectangle bounds the list of further text values.
QString criterionDescription(const CorvaneQuery::QueryItem& criterion, const QRectF& rect);
/// Draws a row's text and, for a structure criterion, its picture; a criterion that cannot run
/// is drawn in red with the problem after its words.
void paintCriterionRow(const CorvaneQuery::QueryItem& criterion, QPainter* painter,
                       const QRectF& rect, qreal devicePixelRatio, const QString& problem = {});
/// The same with the structure picture made beforehand (shown as it is; none when null).
void paintCriterionRow(const CorvaneQuery::QueryItem& criterion, QPainter* painter,
                       const QRectF& rect, const QPixmap& structurePicture,
                       const QString& problem = {});
/// The area of a row's text rectangle in which its structure picture stands.
QRectF structurePictureArea(const QRectF& rect);
/// The structure picture of a row for its text rectangle: the first value's structure drawn
/// at the pixel size of the area and the ratio, shown at the area's size.
QPixmap criterionPicture(const StructureDrawing& drawing, const QRectF& rect,
                         qreal devicePixelRatio);

} // namespace QueryDisplay
