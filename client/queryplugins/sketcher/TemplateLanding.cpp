#include "sketcher/TemplateLanding.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ValenceCheck.h"
#include "sketcher/ToolGestures.h"

#include <QLineF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

LandingWork& landingWork()
{
    static LandingWork work;
    return work;
}

namespace {

/// Weight of a bond in an atom's valence: its order, 1.5 for aromatic types (a ring placed
/// aromatic is aromatic whatever its Kekulé form) and types without an order.
double valenceWeight(const GraphicsBond* bond)
{
    if (!bond || !bond->bond() || corvane::isAromaticBondType(bond->bond()->type()))
        return 1.5;
    const int order = corvane::bondOrder(bond->bond()->type());
    return order > 0 ? order : 1.5;
}

/// The highest valence the atom's element allows at its charge; none for elements without a
/// table entry (any-atoms, lists).
std::optional<double> highestValence(const GraphicsAtom* atom)
{
    static const corvane::ValenceErrorChecker checker;
    if (!atom->atom())
        return std::nullopt;
    const auto found = checker.table().find(atom->atom()->elementType());
    const int charge = atom->atom()->formalCharge();
    if (found == checker.table().end() || charge < corvane::ValenceErrorChecker::lowestCharge ||
        charge > corvane::ValenceErrorChecker::highestCharge)
        return std::nullopt;
    const std::vector<int>& allowed =
        found->second[std::size_t(charge - corvane::ValenceErrorChecker::lowestCharge)];
    return allowed.empty()
               ? std::nullopt
               : std::optional<double>(*std::max_element(allowed.begin(), allowed.end()));
}

/// The atoms bonded to the atom through any path.
std::set<const GraphicsAtom*> componentOf(const GraphicsAtom* atom)
{
    std::set<const GraphicsAtom*> component{atom};
    std::vector<const GraphicsAtom*> open{atom};
    while (!open.empty()) {
        const GraphicsAtom* next = open.back();
        open.pop_back();
        for (const GraphicsAtom* neighbour : next->neighbours())
            if (component.insert(neighbour).second)
                open.push_back(neighbour);
    }
    return component;
}

double distanceToRect(const QPointF& point, const QRectF& rect)
{
    const double dx = std::max({rect.left() - point.x(), 0.0, point.x() - rect.right()});
    const double dy = std::max({rect.top() - point.y(), 0.0, point.y() - rect.bottom()});
    return std::hypot(dx, dy);
}

/// The drawing's look-ups over the atoms a landing can reach: a ring atom's shape overlaps only
/// drawn atoms whose shapes come near it, and a point lies within the merge distance only of
/// centres that near. The tests themselves are those of GraphicsMolecule::atomNear and
/// atomNearPoint, over those atoms in child order.
class DrawnAtoms
{
public:
    DrawnAtoms(const GraphicsMolecule& scene, LandingSearch search)
        : m_scene(scene), m_search(search),
          m_mergeDistance(atomMergeFraction * scene.settings().bondLength())
    {
    }

    /// Takes as candidates the shown atoms that can overlap or lie within the merge distance
    /// of something inside the area (the drawing's coordinates).
    void gatherNear(const QRectF& area)
    {
        m_candidates.clear();
        if (m_search == LandingSearch::EveryAtom)
            return;
        for (GraphicsAtom* atom : m_scene.atoms()) {
            if (!atom->isVisible())
                continue;
            // An atom's shape lies within its bounding rect widened by 2 (GraphicsAtom::shape),
            // and the rect is centred on its centre; a pixel more covers rounding.
            const QRectF bounds = atom->mapRectToParent(atom->boundingRect().normalized());
            const double reach = std::hypot(bounds.width(), bounds.height()) / 2 + 3;
            if (distanceToRect(bounds.center(), area) <= std::max(reach, m_mergeDistance) + 1)
                m_candidates.push_back(atom);
        }
    }

    /// GraphicsMolecule::atomNear for the preview atom, in the intersect-shape mode.
    GraphicsAtom* touching(const GraphicsAtom* previewAtom) const
    {
        if (m_search == LandingSearch::EveryAtom) {
            landingWork().atomsTested += std::size_t(m_scene.atoms().size());
            return m_scene.atomNear(previewAtom, false, Qt::IntersectsItemShape);
        }
        if (!previewAtom->isVisible())
            return nullptr;
        GraphicsAtom* first = nullptr;
        for (GraphicsAtom* atom : m_candidates) {
            ++landingWork().atomsTested;
            if (!atom->collidesWithItem(previewAtom, Qt::IntersectsItemShape))
                continue;
            if (!isPlainHydrogenAtomItem(atom))
                return atom;
            if (!first)
                first = atom;
        }
        return first;
    }

    /// atomNearPoint for the point.
    GraphicsAtom* nearest(const QPointF& point) const
    {
        if (m_search == LandingSearch::EveryAtom) {
            landingWork().atomsTested += std::size_t(m_scene.atoms().size());
            return atomNearPoint(&m_scene, point);
        }
        landingWork().atomsTested += m_candidates.size();
        return atomNearPointAmong(m_candidates, point, m_mergeDistance);
    }

    /// The shown heavy atom within the merge distance of the point, or null.
    GraphicsAtom* heavyNear(const QPointF& point) const
    {
        GraphicsAtom* atom = nearest(point);
        return atom && !isHydrogenAtomItem(atom) ? atom : nullptr;
    }

private:
    const GraphicsMolecule& m_scene;
    const LandingSearch m_search;
    const double m_mergeDistance;
    std::vector<GraphicsAtom*> m_candidates;
};

/// Atoms drawn past their valence by the landing's fusions.
void blockOverbonded(RingLanding& landing, const GraphicsAtom* anchor)
{
    const std::set<const GraphicsAtom*> component = componentOf(anchor);
    for (const auto& [atom, target] : landing.targets) {
        if (!component.count(target)) {
            landing.blocked.append(target);
            continue;
        }
        const std::optional<double> highest = highestValence(target);
        if (!highest)
            continue;
        // The target's heavy bonds, then the ring atom's bonds it takes over; a ring bond to
        // an atom it is bonded to already replaces that bond, aromatic kept. Aromatic bonds
        // count 1.5 and a sum is rounded down, as RDKit counts valence.
        std::map<const GraphicsAtom*, double> bonds;
        for (const GraphicsBond* bond : target->bonds())
            if (const GraphicsAtom* other = bond->otherAtom(target); !isHydrogenAtomItem(other))
                bonds[other] = valenceWeight(bond);
        const auto valenceOf = [&bonds] {
            double sum = 0;
            for (const auto& [other, weight] : bonds)
                sum += weight;
            return std::floor(sum + 0.1);
        };
        const double before = valenceOf();
        for (const GraphicsBond* bond : atom->bonds()) {
            const GraphicsAtom* neighbour = bond->otherAtom(atom);
            if (isHydrogenAtomItem(neighbour))
                continue;
            const auto fused = landing.targets.find(neighbour);
            const GraphicsAtom* other = fused == landing.targets.end() ? neighbour : fused->second;
            const auto existing = bonds.find(other);
            const bool keepsExisting =
                existing != bonds.end() && existing->second == 1.5 && valenceWeight(bond) != 1.5;
            if (!keepsExisting)
                bonds[other] = valenceWeight(bond);
        }
        // An atom drawn beyond its valence already is not made worse.
        const double after = valenceOf();
        if (after > *highest && after > before)
            landing.blocked.append(target);
    }
}

} // namespace

RingLanding ringLandingOf(const GraphicsMolecule& preview, const GraphicsMolecule& scene,
                          LandingSearch search)
{
    RingLanding landing;
    std::vector<std::pair<const GraphicsAtom*, QPointF>> ring;
    QRectF ringBounds;
    for (const GraphicsAtom* atom : preview.atoms())
        if (atom->atom() && !isHydrogenAtomItem(atom)) {
            ring.emplace_back(atom, scene.mapFromScene(atom->sceneBoundingRect().center()));
            ringBounds |= scene.mapRectFromItem(atom, atom->boundingRect().normalized());
        }
    if (ring.empty())
        return landing;
    DrawnAtoms drawn(scene, search);
    drawn.gatherNear(ringBounds.adjusted(-3, -3, 3, 3));
    // The ring snaps onto the drawn atom nearest to one of its atoms among those they touch.
    const GraphicsAtom* anchor = nullptr;
    double nearest = 0;
    for (const auto& [atom, point] : ring) {
        GraphicsAtom* touched = drawn.touching(atom);
        if (!touched || isHydrogenAtomItem(touched) || !touched->isEnabled())
            touched = drawn.heavyNear(point);
        if (!touched)
            continue;
        const double distance = QLineF(touched->centre(), point).length();
        if (!anchor || distance < nearest) {
            anchor = touched;
            nearest = distance;
            landing.offset = touched->centre() - point;
        }
    }
    if (!anchor)
        return landing;
    // Once snapped, a ring atom fuses only with a drawn atom it lies on.
    QRectF snapped;
    for (const auto& [atom, point] : ring)
        snapped |= QRectF(point + landing.offset, QSizeF(0, 0)).adjusted(-1, -1, 1, 1);
    drawn.gatherNear(snapped);
    std::set<const GraphicsAtom*> taken;
    for (const auto& [atom, point] : ring)
        if (GraphicsAtom* target = drawn.heavyNear(point + landing.offset);
            target && taken.insert(target).second)
            landing.targets[atom] = target;
    blockOverbonded(landing, anchor);
    return landing;
}
