#include "canvas/ItemHelpers.h"

#include "canvas/GraphicsAtom.h"
#include "chemistry/Atom.h"
#include "query/QueryAtom.h"

corvane::XYCoordinate modelToSceneCoordinate(const corvane::XYCoordinate& point, double scale)
{
    if (point.isUndefined())
        return point;
    return corvane::XYCoordinate(float(point.x() * scale), float(-point.y() * scale));
}

QPointF sceneToModelCoordinate(const QPointF& point, double scale)
{
    return QPointF(point.x() / scale, -point.y() / scale);
}

bool isAnyElementAtomItem(const GraphicsAtom* item)
{
    return item && item->queryAtom() && isAnyElementQueryAtom(*item->queryAtom());
}

bool isHydrogenAtomItem(const GraphicsAtom* item)
{
    return item && item->atom() && item->atom()->atomicNumber() == 1;
}

bool isPlainHydrogenAtomItem(const GraphicsAtom* item)
{
    return item && item->atom() && item->atom()->elementType() == corvane::Hydrogen;
}
