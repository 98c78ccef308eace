#pragma once

// Small helpers of the sketcher that the canvas items use: the model-to-scene mapping, the
// any-element test of an atom item and the annotation key of unspecified-chirality bonds.

#include "canvas/GraphicsAtom.h"
#include "query/QueryAtom.h"

#include <QPointF>
#include <QString>

/// Model point (y up) to scene point (y down) at the scale.
inline QPointF modelToScene(const QPointF& point, double scale)
{
    return {point.x() * scale, -point.y() * scale};
}

/// False for a null item or one without query atom.
inline bool isAnyElementAtomItem(const GraphicsAtom* item)
{
    return item && item->queryAtom() && isAnyElementQueryAtom(*item->queryAtom());
}

/// Bond-item annotation: wedged bonds holding true match unspecified chirality.
inline const QString matchUnspecifiedChiralityKey = QStringLiteral("MatchUnspecifiedChirality");
