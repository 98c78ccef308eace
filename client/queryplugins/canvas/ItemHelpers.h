#pragma once

// Small helpers of the diagram items and the editors above them: coordinate mapping between the
// model (y up) and the scene (y down), atom-item tests and the stereo annotation keys of bonds.

#include "chemistry/Bond.h"
#include "chemistry/Coordinates.h"

#include <QPointF>
#include <QString>

#include <cstddef>
#include <set>
#include <vector>

class GraphicsAtom;
class QueryAtom;
class QueryBond;

namespace corvane {
class Molecule;
}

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

/// The bond type a query bond between the two query atoms is drawn with: aromatic when it allows
/// aromatic bonds and both atoms must be aromatic (a SMARTS bond written between lowercase
/// atoms), else the bond's representative type.
corvane::Bond::Type drawnQueryBondType(const QueryBond& bond, const QueryAtom* first,
                                       const QueryAtom* second);

/// The bonds of the molecule of the generic aromatic type, as a query's aromatic bonds are
/// drawn before the toolkit gives them a Kekulé form.
std::vector<corvane::BondPtr> aromaticBondsOf(const corvane::Molecule& molecule);
/// Gives the bonds drawn aromatic a Kekulé form where the toolkit found none (a tetrazole
/// written without its NH, a pyrrole whose N is a query atom): those the perception left
/// non-aromatic become single and double bonds of an aromatic ring, no atom taking two double
/// bonds, as many atoms as can taking one. Left without one are first the atoms of
/// `lonePairAtoms` (vertices) and oxygen, sulfur and selenium, then other heteroatoms.
void drawKekuleFormOf(const corvane::Molecule& molecule,
                      const std::vector<corvane::BondPtr>& drawnAromatic,
                      const std::set<std::size_t>& lonePairAtoms = {});
/// True when the query atom must carry a hydrogen or more neighbours than the drawn ones (an
/// aromatic [nH] or [nX3]), so that in a ring it gives a lone pair rather than a double bond.
bool givesLonePair(const QueryAtom& atom, int drawnNeighbours);
/// The vertices of the drawn molecule whose aromatic query atoms (by vertex) give lone pairs.
std::set<std::size_t> lonePairVertices(const corvane::Molecule& drawn,
                                       const std::vector<const QueryAtom*>& queryAtomOfVertex);

/// Bond-item annotation: wedged bonds holding true match unspecified chirality.
inline const QString matchUnspecifiedChiralityKey = QStringLiteral("MatchUnspecifiedChirality");
/// Bond-item annotation: double bonds holding true match unspecified cis/trans.
inline const QString matchUnspecifiedCisTransKey = QStringLiteral("MatchUnspecifiedCisTrans");
inline const QString noDoubleBondStereoConstraintKey =
    QStringLiteral("NoDoubleBondStereoConstraint");
/// Bond-item annotation: true on a query bond that is aromatic because its drawn bond is, so
/// that it follows the drawing when the ring stops being aromatic.
inline const QString aromaticFromDrawingKey = QStringLiteral("AromaticFromDrawing");
