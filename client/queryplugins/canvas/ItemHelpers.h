#pragma once

// Small helpers of the diagram items and the editors above them: coordinate mapping between the
// model (y up) and the scene (y down), atom-item tests and the stereo annotation keys of bonds.

#include "chemistry/Coordinates.h"

#include <QPointF>
#include <QString>

class GraphicsAtom;

/// Model point (y up) to scene point (y down) at the scale.
inline QPointF modelToScene(const QPointF& point, double scale)
{
    return {point.x() * scale, -point.y() * scale};
}

/// Model (x, y) shown at (x·scale, −y·scale); an absent position stays absent.
corvane::XYCoordinate modelToSceneCoordinate(const corvane::XYCoordinate& point, double scale);
/// Item point (u, v) as the model point (u / scale, −v / scale).
QPointF sceneToModelCoordinate(const QPointF& point, double scale);

/// False for a null item or one without query atom.
bool isAnyElementAtomItem(const GraphicsAtom* item);
/// A hydrogen of any isotope (deuterium and tritium included).
bool isHydrogenAtomItem(const GraphicsAtom* item);
/// Element hydrogen itself, not deuterium or tritium.
bool isPlainHydrogenAtomItem(const GraphicsAtom* item);

/// Bond-item annotation: wedged bonds holding true match unspecified chirality.
inline const QString matchUnspecifiedChiralityKey = QStringLiteral("MatchUnspecifiedChirality");
/// Bond-item annotation: double bonds holding true match unspecified cis/trans.
inline const QString matchUnspecifiedCisTransKey = QStringLiteral("MatchUnspecifiedCisTrans");
inline const QString noDoubleBondStereoConstraintKey =
    QStringLiteral("NoDoubleBondStereoConstraint");
