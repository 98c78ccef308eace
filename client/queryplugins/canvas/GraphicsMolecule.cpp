#include "canvas/GraphicsMolecule.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"

#include <QDataStream>
#include <QIODevice>

namespace {

template <class Item> QList<Item*> childrenOfType(const QGraphicsItem& parent)
{
    QList<Item*> items;
    for (QGraphicsItem* child : parent.childItems())
        if (auto* item = dynamic_cast<Item*>(child))
            items.append(item);
    return items;
}

} // namespace

GraphicsMolecule::GraphicsMolecule(QGraphicsItem* parent) : QGraphicsItem(parent) {}

GraphicsMolecule::~GraphicsMolecule() = default;

QList<GraphicsAtom*> GraphicsMolecule::atoms() const
{
    return childrenOfType<GraphicsAtom>(*this);
}

QList<GraphicsBond*> GraphicsMolecule::bonds() const
{
    return childrenOfType<GraphicsBond>(*this);
}

QList<GraphicsLinker*> GraphicsMolecule::linkers() const
{
    return childrenOfType<GraphicsLinker>(*this);
}

void GraphicsMolecule::setCentre(const QPointF& scenePoint)
{
    moveBy(scenePoint.x() - sceneBoundingRect().center().x(),
           scenePoint.y() - sceneBoundingRect().center().y());
}

QRectF GraphicsMolecule::boundingRect() const
{
    QList<QPointF> corners;
    for (const QGraphicsItem* child : childItems()) {
        if (!child->isVisible())
            continue;
        const QRectF rect = child->boundingRect();
        for (const QPointF& corner :
             {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
            corners.append(child->mapToParent(corner));
    }
    const double margin = m_settings.margin();
    return pointsBoundingRect(corners).adjusted(-margin, -margin, margin, margin);
}

void GraphicsMolecule::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

QByteArray GraphicsMolecule::snapshot(bool selectedOnly) const
{
    // Item counts only, until the full snapshot format is written here.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(selectedOnly) << qint32(childItems().size());
    return bytes;
}
