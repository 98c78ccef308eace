// Clean-up, layout after edits, transforms and valence marks of a scene molecule.

#include "canvas/DiagramLayout.h"

#include "canvas/AtomCentreGrid.h"
#include "canvas/AtomOverlaps.h"
#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "canvas/KeptLayout.h"
#include "canvas/LayoutWork.h"
#include "canvas/SceneItemIndex.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Elements.h"
#include "chemistry/MolecularFragment.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/RingPerception.h"
#include "chemistry/ValenceCheck.h"
#include "molfiles/KeptHydrogenCounts.h"
#include "molfiles/OEMoleculeBridge.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/StructureAlignment.h"

#include <boost/make_shared.hpp>

#include <QLineF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

/// Query bond types into the model bonds, keeping an aromatic model bond under an aromatic
/// query bond; without typesToo only the marks of the double bonds the types would make.
void copyQueryBondTypes(const std::vector<GraphicsBond*>& bonds, bool typesToo = true)
{
    for (GraphicsBond* item : bonds) {
        if (!item->queryBond() || !item->bond())
            continue;
        const corvane::Bond::Type type = drawnQueryBondType(
            *item->queryBond(), item->beginAtom() ? item->beginAtom()->queryAtom().get() : nullptr,
            item->endAtom() ? item->endAtom()->queryAtom().get() : nullptr);
        if (corvane::isAromaticBondType(type) && corvane::isAromaticBondType(item->bond()->type()))
            continue;
        // A double bond made by a type change carries no cis/trans constraint of its own:
        // the query is the one a pasted structure of the same drawing gives.
        if (type == corvane::Bond::Double && item->bond()->type() != corvane::Bond::Double)
            item->annotations().setValue(noDoubleBondStereoConstraintKey, true);
        if (typesToo)
            item->bond()->setType(type);
    }
}

/// The bonds of aromatic types that lie on a ring of such bonds that no other bond cuts short: a
/// ring still drawn aromatic keeps its aromatic types whatever the toolkit finds, while the rest
/// of a ring that a gesture broke follows the toolkit. So does the rim of fused rings whose
/// shared bond a click took out of the aromatic types: a ring of aromatic bonds, but the shared
/// bond joins two of its atoms more closely than the rim does. Bridges of the aromatic bonds'
/// graph (by depth-first times) lie on no ring of such bonds; each other bond closes the shortest
/// path of aromatic bonds between its atoms into a ring, which is kept when no two of its atoms
/// are nearer in the drawing than along the ring. With `laidOut`, only those bonds are tried.
std::vector<corvane::BondPtr>
aromaticRingBondsOf(const corvane::Molecule& molecule,
                    const std::unordered_set<const corvane::Bond*>* laidOut = nullptr)
{
    const auto& graph = molecule.graph();
    const std::size_t vertexCount = boost::num_vertices(graph);
    struct AromaticBond
    {
        corvane::BondPtr bond;
        std::size_t source;
        std::size_t target;
    };
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> adjacent(vertexCount);
    std::vector<AromaticBond> bonds;
    for (const auto& edge : corvane::edgeRange(graph)) {
        const corvane::BondPtr& bond = graph[edge];
        const std::size_t source = boost::source(edge, graph);
        const std::size_t target = boost::target(edge, graph);
        if (!bond || !corvane::isAromaticBondType(bond->type()) || source == target)
            continue;
        adjacent[source].emplace_back(target, bonds.size());
        adjacent[target].emplace_back(source, bonds.size());
        bonds.push_back({bond, source, target});
    }
    struct Frame
    {
        std::size_t vertex;
        std::size_t parentBond;
        std::size_t next;
    };
    constexpr std::size_t noBond = ~std::size_t(0);
    std::vector<int> discovered(vertexCount, -1);
    std::vector<int> low(vertexCount, 0);
    std::vector<bool> bridge(bonds.size(), false);
    int time = 0;
    for (std::size_t root = 0; root < vertexCount; ++root) {
        if (discovered[root] >= 0 || adjacent[root].empty())
            continue;
        discovered[root] = low[root] = time++;
        std::vector<Frame> stack{{root, noBond, 0}};
        while (!stack.empty()) {
            const std::size_t vertex = stack.back().vertex;
            if (stack.back().next < adjacent[vertex].size()) {
                const auto [other, bond] = adjacent[vertex][stack.back().next++];
                if (bond == stack.back().parentBond)
                    continue;
                if (discovered[other] < 0) {
                    discovered[other] = low[other] = time++;
                    stack.push_back({other, bond, 0});
                } else {
                    low[vertex] = std::min(low[vertex], discovered[other]);
                }
                continue;
            }
            const Frame done = stack.back();
            stack.pop_back();
            if (stack.empty())
                continue;
            const std::size_t parent = stack.back().vertex;
            low[parent] = std::min(low[parent], low[done.vertex]);
            if (low[done.vertex] > discovered[parent])
                bridge[done.parentBond] = true;
        }
    }
    constexpr int anyDepth = std::numeric_limits<int>::max();
    constexpr std::size_t nowhere = ~std::size_t(0);
    // Breadth first from one atom, over aromatic bonds only or all, but never the bond left out,
    // to a depth or until it reaches an atom: the atoms reached in `queue`, with their distances
    // and the atom each was reached from. Nothing is allocated for a molecule without a ring of
    // aromatic bonds to try.
    std::vector<int> distance;
    std::vector<std::size_t> reachedFrom;
    std::vector<std::size_t> queue;
    const auto search = [&](std::size_t from, const corvane::Bond* leftOut, bool aromaticOnly,
                            int depth, std::size_t until) {
        if (distance.empty()) {
            distance.assign(vertexCount, -1);
            reachedFrom.assign(vertexCount, 0);
        }
        for (const std::size_t vertex : queue)
            distance[vertex] = -1;
        queue.assign(1, from);
        distance[from] = 0;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            if (until != nowhere && distance[until] >= 0)
                break;
            const std::size_t vertex = queue[head];
            if (distance[vertex] >= depth)
                break;
            for (const auto& edge : corvane::outEdgeRange(graph, vertex)) {
                const corvane::Bond* bond = graph[edge].get();
                const std::size_t other = boost::target(edge, graph);
                if (!bond || bond == leftOut || distance[other] >= 0 ||
                    (aromaticOnly && !corvane::isAromaticBondType(bond->type())))
                    continue;
                distance[other] = distance[vertex] + 1;
                reachedFrom[other] = vertex;
                queue.push_back(other);
            }
        }
    };
    std::vector<int> placeOnRing;
    std::vector<std::size_t> ring;
    std::map<std::vector<std::pair<std::size_t, std::size_t>>, bool> judged;
    const auto onUncutRing = [&](const AromaticBond& ringBond) {
        const std::size_t to = ringBond.target;
        search(ringBond.source, ringBond.bond.get(), true, anyDepth, to);
        ring.clear();
        for (std::size_t vertex = to; distance[to] >= 0; vertex = reachedFrom[vertex]) {
            ring.push_back(vertex);
            if (vertex == ringBond.source)
                break;
        }
        // Every bond of a large ring finds that same ring: it is judged once.
        std::vector<std::pair<std::size_t, std::size_t>> edges;
        edges.reserve(ring.size());
        for (std::size_t i = 0; i < ring.size(); ++i)
            edges.emplace_back(std::minmax(ring[i], ring[(i + 1) % ring.size()]));
        std::sort(edges.begin(), edges.end());
        const auto [judgement, unjudged] = judged.try_emplace(std::move(edges), false);
        if (!unjudged)
            return judgement->second;
        placeOnRing.resize(vertexCount, -1);
        for (std::size_t i = 0; i < ring.size(); ++i)
            placeOnRing[ring[i]] = int(i);
        const int size = int(ring.size());
        bool uncut = size > 0;
        for (std::size_t i = 0; i < ring.size() && uncut; ++i) {
            ++layoutWork().aromaticRingSearches;
            search(ring[i], nullptr, false, size / 2 - 1, nowhere);
            for (const std::size_t vertex : queue) {
                const int place = placeOnRing[vertex];
                if (place < 0)
                    continue;
                const int apart = std::abs(place - int(i));
                if (distance[vertex] < std::min(apart, size - apart)) {
                    uncut = false;
                    break;
                }
            }
        }
        for (const std::size_t vertex : ring)
            placeOnRing[vertex] = -1;
        judgement->second = uncut;
        return uncut;
    };
    std::vector<corvane::BondPtr> ringBonds;
    for (std::size_t i = 0; i < bonds.size(); ++i)
        if (!bridge[i] && (!laidOut || laidOut->count(bonds[i].bond.get())) &&
            onUncutRing(bonds[i]))
            ringBonds.push_back(bonds[i].bond);
    return ringBonds;
}

bool hasUnplacedHydrogen(const corvane::Molecule& molecule)
{
    for (const corvane::AtomPtr& atom : molecule.atoms())
        if (atom->elementType() == 1 && !atom->position().isDefined())
            return true;
    return false;
}

/// Sets the hydrogen items whose atoms the layout left without a position around their
/// atoms, hidden ones at half a bond length and shown ones at a bond length, away from the
/// other neighbours; their atoms take the new positions.
void placeUnpositionedHydrogens(GraphicsMolecule& molecule)
{
    const double bondLength = molecule.settings().bondLength();
    const double scale = molecule.bondLength();
    for (GraphicsAtom* item : molecule.atoms()) {
        if (isPlainHydrogenAtomItem(item))
            continue;
        QList<GraphicsAtom*> unpositioned;
        QList<QPointF> occupied;
        for (GraphicsAtom* neighbour : item->neighbours()) {
            if (isPlainHydrogenAtomItem(neighbour) && neighbour->atom()->position().isUndefined())
                unpositioned.append(neighbour);
            else
                occupied.append(neighbour->centre());
        }
        for (GraphicsAtom* hydrogen : unpositioned) {
            const double distance = hydrogen->isVisible() ? bondLength : bondLength / 2;
            hydrogen->setCentre(freeDirectionPoint(item->centre(), distance, occupied));
            occupied.append(hydrogen->centre());
            if (scale > 0) {
                const QPointF model = sceneToModelCoordinate(hydrogen->centre(), scale);
                hydrogen->atom()->setPosition(
                    corvane::XYCoordinate(float(model.x()), float(model.y())));
            }
        }
    }
}

/// How near another shown atom a shown hydrogen may lie, in bond lengths, before it moves.
constexpr double hydrogenClearance = 0.4;
/// Farther than this many bond lengths from its atom, a hydrogen shown only now is a stray.
constexpr double strayHydrogenDistance = 2.0;
/// Directions tried around the atom when a shown hydrogen moves.
constexpr int hydrogenDirections = 36;

/// The point at the distance from the bearer, among evenly spread directions, that lies
/// farthest from every other shown atom. With three other neighbours the bearer may be a
/// stereo centre whose parity follows the hydrogen's place among them: the directions then
/// stay in the angle between the two neighbours on either side of the hydrogen, unless the
/// hydrogen is a stray whose place says nothing (hydrogens left hidden together far away, then
/// shown by NH3+ typed on a methyl, would all land in one narrow angle).
QPointF freeHydrogenPoint(const GraphicsAtom* bearer, const GraphicsAtom* hydrogen,
                          const AtomCentreGrid& shown, double distance, bool stray)
{
    const QPointF centre = bearer->centre();
    std::vector<double> angles;
    for (const GraphicsAtom* neighbour : bearer->neighbours())
        if (neighbour != hydrogen)
            angles.push_back(QLineF(centre, neighbour->centre()).angle());
    double from = 0.0;
    double span = 360.0;
    int first = 0;
    if (angles.size() >= 3 && !stray) {
        std::sort(angles.begin(), angles.end());
        const double own = QLineF(centre, hydrogen->centre()).angle();
        for (std::size_t i = 0; i < angles.size(); ++i) {
            const double start = angles[i];
            const double end = angles[(i + 1) % angles.size()];
            const double width = std::fmod(end - start + 360.0, 360.0);
            if (std::fmod(own - start + 360.0, 360.0) < width) {
                from = start;
                span = width;
                first = 1;
                break;
            }
        }
    }
    QPointF best = hydrogen->centre();
    double bestClearance = -1.0;
    for (int step = first; step < hydrogenDirections; ++step) {
        const QPointF point =
            centre + QLineF::fromPolar(distance, from + span * step / hydrogenDirections).p2();
        const double clearance = shown.nearestDistance(point, hydrogen);
        if (clearance > bestClearance + 1e-6) {
            bestClearance = clearance;
            best = point;
        }
    }
    return best;
}

/// Moves every shown hydrogen that lies on top of another shown atom to a free direction
/// around its atom, and so every hydrogen shown only now that lies far from its atom, where its
/// hidden item was left; its atom takes the new position. A shown hydrogen moved by hand stays
/// where it was put unless it lies on an atom. The atom items are the molecule's, in child order.
std::vector<const GraphicsAtom*>
settleShownHydrogens(GraphicsMolecule& molecule, const std::vector<GraphicsAtom*>& atomItems,
                     const std::unordered_set<const GraphicsAtom*>& shownOnlyNow)
{
    std::vector<const GraphicsAtom*> moved;
    const double bondLength = molecule.settings().bondLength();
    const double scale = molecule.bondLength();
    QList<GraphicsAtom*> shown;
    shown.reserve(qsizetype(atomItems.size()));
    AtomCentreGrid centres(bondLength);
    centres.reserve(atomItems.size());
    for (GraphicsAtom* item : atomItems) {
        if (item->isVisible()) {
            shown.append(item);
            centres.place(item, item->centre());
        }
    }
    for (GraphicsAtom* hydrogen : shown) {
        if (!isPlainHydrogenAtomItem(hydrogen) || hydrogen->bonds().size() != 1)
            continue;
        const QList<GraphicsAtom*> neighbours = hydrogen->neighbours();
        if (neighbours.size() != 1)
            continue;
        const GraphicsAtom* bearer = neighbours.front();
        const double distance = QLineF(bearer->centre(), hydrogen->centre()).length();
        const bool stray =
            shownOnlyNow.count(hydrogen) && distance > strayHydrogenDistance * bondLength;
        if (centres.nearestDistance(hydrogen->centre(), hydrogen) >=
                hydrogenClearance * bondLength &&
            !stray)
            continue;
        const bool keepsDistance = distance >= 0.5 * bondLength && distance <= 1.5 * bondLength;
        hydrogen->setCentre(freeHydrogenPoint(bearer, hydrogen, centres,
                                              keepsDistance ? distance : bondLength, stray));
        centres.place(hydrogen, hydrogen->centre());
        if (scale > 0) {
            const QPointF model = sceneToModelCoordinate(hydrogen->centre(), scale);
            hydrogen->atom()->setPosition(
                corvane::XYCoordinate(float(model.x()), float(model.y())));
        }
        for (GraphicsBond* bond : hydrogen->bonds())
            bond->updateHighlight();
        moved.push_back(hydrogen);
    }
    return moved;
}

/// True when the molecule has the reference's atoms in the same order, of the same elements,
/// joined by the same bonds in the same order: the drawing laid out again since the reference.
bool holdsSameAtoms(const corvane::Molecule& reference, const corvane::Molecule& molecule)
{
    if (corvane::vertexCount(reference) != corvane::vertexCount(molecule) ||
        corvane::edgeCount(reference) != corvane::edgeCount(molecule))
        return false;
    for (const std::size_t vertex : corvane::vertexRange(molecule)) {
        const corvane::AtomPtr& atom = corvane::graphVertex(molecule, vertex);
        const corvane::AtomPtr& other = corvane::graphVertex(reference, vertex);
        if (!atom || !other || atom->elementType() != other->elementType())
            return false;
    }
    const auto& graph = molecule.graph();
    const auto& referenceGraph = reference.graph();
    auto referenceEdge = boost::edges(referenceGraph).first;
    for (const auto& edge : corvane::edgeRange(molecule)) {
        const corvane::BondPtr& bond = graph[edge];
        const corvane::BondPtr& other = referenceGraph[*referenceEdge];
        if (boost::source(edge, graph) != boost::source(*referenceEdge, referenceGraph) ||
            boost::target(edge, graph) != boost::target(*referenceEdge, referenceGraph) || !bond ||
            !other || bond->type() != other->type())
            return false;
        ++referenceEdge;
    }
    return true;
}

/// The least-squares fit of every atom onto the reference's atom at the same place, applied.
void fitOntoSameAtoms(const AlignmentOptions& options, const corvane::MoleculePtr& laidOut,
                      const corvane::MoleculePtr& reference)
{
    const corvane::MolecularFragment moved(laidOut, laidOut->atoms(), {});
    const corvane::MolecularFragment target(reference, reference->atoms(), {});
    fitPositions(options, moved, target).transform.apply(*laidOut);
}

void refreshAtomItems(GraphicsMolecule& molecule)
{
    for (GraphicsAtom* item : molecule.atoms()) {
        item->updatePosition();
        item->updateVisibility();
    }
}

/// Moves the item to its atom's position, and shows or hides it when showToo; an item shown
/// only by that joins shownOnlyNow.
void refreshAtomItem(GraphicsAtom& item, bool showToo,
                     std::unordered_set<const GraphicsAtom*>& shownOnlyNow)
{
    ++layoutWork().itemsRefreshed;
    item.updatePosition();
    if (!showToo)
        return;
    ++layoutWork().visibilitiesNoted;
    const bool shownBefore = item.isVisible();
    item.updateVisibility();
    if (!shownBefore && item.isVisible())
        shownOnlyNow.insert(&item);
}

} // namespace

void flipGraphicsMolecule(GraphicsMolecule* molecule, bool vertical)
{
    if (!molecule)
        return;
    const QPointF centre = molecule->sceneBoundingRect().center();
    for (GraphicsAtom* item : molecule->atoms()) {
        QPointF point = item->centre();
        if (vertical)
            point.setY(-point.y());
        else
            point.setX(-point.x());
        item->setCentre(point);
    }
    for (GraphicsBond* item : molecule->bonds())
        if (item->bond())
            item->bond()->flipWedge();
    molecule->setCentre(centre);
}

void rotateGraphicsMolecule(GraphicsMolecule* molecule, double degrees)
{
    if (!molecule)
        return;
    const QPointF centre = molecule->sceneBoundingRect().center();
    rotateGraphicsAtoms(molecule->atoms(), degrees);
    molecule->setCentre(centre);
}

namespace {

const corvane::ValenceErrorChecker& valenceChecker()
{
    static const corvane::ValenceErrorChecker checker;
    return checker;
}

/// Writes the item's valence-error mark (only when it changes) and lays its label out again; an
/// item whose query atom allows other than one element is never marked.
void markAtomItem(GraphicsAtom* item, bool failing)
{
    const bool mark = failing && !(item->queryAtom() && hasUnusualElementCount(*item->queryAtom()));
    if (((item->itemFlags() & ValenceErrorLabel) != 0) != mark)
        item->setItemFlag(ValenceErrorLabel, mark);
    item->updateLabel();
}

} // namespace

void markValenceErrors(GraphicsMolecule* molecule)
{
    markValenceErrors(molecule, nullptr);
}

void markValenceErrors(GraphicsMolecule* molecule, MarkedAtomItems* marked)
{
    if (!molecule)
        return;
    if (marked) {
        marked->clear();
        for (GraphicsAtom* item : molecule->atoms())
            marked->emplace(item, item);
    }
    std::unordered_set<const corvane::Atom*> failing;
    if (const corvane::MoleculePtr built = molecule->molecule()) {
        layoutWork().valenceChecks += built->atomCount();
        for (const corvane::AtomPtr& atom : valenceChecker().check(*built))
            failing.insert(atom.get());
    }
    for (GraphicsAtom* item : molecule->atoms())
        markAtomItem(item, item->atom() && failing.count(item->atom().get()));
}

void markValenceErrors(GraphicsMolecule* molecule, const LaidOutItems& laidOut,
                       MarkedAtomItems& markedBefore)
{
    if (!molecule)
        return;
    if (laidOut.whole) {
        markValenceErrors(molecule, &markedBefore);
        return;
    }
    const QList<GraphicsAtom*> items = molecule->atoms();
    std::vector<GraphicsAtom*> marked;
    std::unordered_set<const corvane::Atom*> drawn;
    drawn.reserve(std::size_t(items.size()));
    MarkedAtomItems markedNow;
    markedNow.reserve(std::size_t(items.size()));
    for (GraphicsAtom* item : items) {
        if (item->atom())
            drawn.insert(item->atom().get());
        // A part the layout matched with one it kept may hold items made since; a selection
        // change sets a label's colour without its mark; a deferred label is laid out by the
        // first pass over it.
        const auto before = markedBefore.find(item);
        const bool made = before == markedBefore.end() ||
                          before->second.data() != static_cast<const QObject*>(item);
        if (made || laidOut.items.count(item) || item->isSelected() ||
            item->resettableState().labelDeferred)
            marked.push_back(item);
        markedNow.emplace(item, item);
    }
    markedBefore = std::move(markedNow);
    // The valence of an atom depends on its bonds alone: the check reads the marked atoms with
    // their bonds as the drawing's molecule holds them.
    corvane::Molecule around;
    std::unordered_map<const corvane::Atom*, std::size_t> vertexOf;
    const auto vertex = [&around, &vertexOf](const corvane::AtomPtr& atom) {
        const auto [found, added] = vertexOf.emplace(atom.get(), 0);
        if (added)
            found->second = around.addAtom(atom);
        return found->second;
    };
    std::unordered_set<const GraphicsBond*> bondsRead;
    for (const GraphicsAtom* item : marked) {
        if (!item->atom())
            continue;
        vertex(item->atom());
        for (const GraphicsBond* bond : item->bonds()) {
            const GraphicsAtom* begin = bond->beginAtom();
            const GraphicsAtom* end = bond->endAtom();
            if (!bond->bond() || !begin || !end || !begin->atom() || !end->atom() ||
                !drawn.count(begin->atom().get()) || !drawn.count(end->atom().get()) ||
                !bondsRead.insert(bond).second)
                continue;
            around.addBond(vertex(begin->atom()), vertex(end->atom()), bond->bond());
        }
    }
    std::unordered_set<const corvane::Atom*> failing;
    for (const GraphicsAtom* item : marked) {
        if (!item->atom())
            continue;
        ++layoutWork().valenceChecks;
        if (!valenceChecker().isAtomValid(vertexOf.at(item->atom().get()), around))
            failing.insert(item->atom().get());
    }
    // The ids and positions a read of the drawing gives, as the whole pass leaves them: the
    // items the layout did not move lie where they lay when it read the drawing.
    int atomId = 0;
    for (const GraphicsAtom* item : items) {
        const corvane::AtomPtr& atom = item->atom();
        if (!atom)
            continue;
        if (laidOut.moved.count(item) && atom->position().isDefined())
            atom->setPosition(modelPosition(item->centre(), molecule->bondLength()));
        atom->setId(atomId++);
    }
    int bondId = 0;
    for (const GraphicsBond* bond : molecule->bonds())
        if (bond->bond() && bond->beginAtom() && bond->endAtom() && bond->beginAtom()->atom() &&
            bond->endAtom()->atom() && drawn.count(bond->beginAtom()->atom().get()) &&
            drawn.count(bond->endAtom()->atom().get()))
            bond->bond()->setId(bondId++);
    for (GraphicsAtom* item : marked)
        markAtomItem(item, item->atom() && failing.count(item->atom().get()));
}

void placeDoubleBondHydrogens(GraphicsMolecule* molecule)
{
    if (!molecule)
        return;
    for (GraphicsBond* item : molecule->bonds()) {
        if (!item->bond() || item->bond()->type() != corvane::Bond::Double)
            continue;
        placeHiddenHydrogens(item->beginAtom());
        placeHiddenHydrogens(item->endAtom());
    }
}

void placeHiddenHydrogens(GraphicsAtom* atom)
{
    if (!atom)
        return;
    const GraphicsMolecule* molecule = atom->molecule();
    placeHiddenHydrogens(
        atom, (molecule ? molecule->settings() : ChemicalDiagramSettings()).bondLength() / 2);
}

void placeHiddenHydrogens(GraphicsAtom* atom, double distance)
{
    if (!atom)
        return;
    QList<GraphicsAtom*> hidden;
    QList<QPointF> occupied;
    for (GraphicsAtom* neighbour : atom->neighbours()) {
        if (!neighbour->isVisible() && isPlainHydrogenAtomItem(neighbour))
            hidden.append(neighbour);
        else
            occupied.append(neighbour->centre());
    }
    for (GraphicsAtom* hydrogen : hidden) {
        hydrogen->setCentre(freeDirectionPoint(atom->centre(), distance, occupied));
        occupied.append(hydrogen->centre());
    }
}

namespace {

/// The hydrogen neighbour removeHydrogenNeighbour removes, a hidden one first; null for none.
GraphicsAtom* hydrogenNeighbourToRemove(const GraphicsAtom& atom)
{
    const QList<GraphicsAtom*> neighbours = atom.neighbours();
    for (GraphicsAtom* neighbour : neighbours)
        if (isPlainHydrogenAtomItem(neighbour) && !neighbour->isVisible())
            return neighbour;
    for (GraphicsAtom* neighbour : neighbours)
        if (isPlainHydrogenAtomItem(neighbour))
            return neighbour;
    return nullptr;
}

} // namespace

void removeHydrogenNeighbour(GraphicsAtom* atom, GraphicsMolecule* molecule)
{
    if (!atom || !molecule)
        return;
    if (GraphicsAtom* hydrogen = hydrogenNeighbourToRemove(*atom))
        molecule->removeAtom(hydrogen);
}

void placeDiagramLabels(GraphicsMolecule*) {}

namespace {

/// The order of each bond as the hydrogen count reads it; aromatic bonds without a Kekulé
/// type count as none.
std::vector<int> bondOrdersOf(const corvane::Molecule& molecule)
{
    std::vector<int> orders;
    orders.reserve(molecule.bondCount());
    for (const auto& edge : corvane::edgeRange(molecule)) {
        const corvane::BondPtr& bond = corvane::graphEdge(molecule, edge);
        orders.push_back(!bond || bond->type() == corvane::Bond::Aromatic
                             ? -1
                             : corvane::bondOrder(bond->type()));
    }
    return orders;
}

/// A hydrogen takes one single bond. The bond of a hydrogen that a click made double or triple
/// is single again; a hydrogen that a drawn bond ended on or started from becomes a carbon in
/// its place. So no hydrogen is left past its valence.
void settleOverbondedHydrogens(const QList<GraphicsAtom*>& atoms, bool queryMode)
{
    for (GraphicsAtom* item : atoms) {
        if (!isPlainHydrogenAtomItem(item) || item->bonds().isEmpty())
            continue;
        const corvane::AtomPtr& atom = item->atom();
        if (item->bonds().size() == 1) {
            GraphicsBond* only = item->bonds().front();
            if (only->bond() && corvane::bondOrder(only->bond()->type()) > 1) {
                only->bond()->setType(corvane::Bond::Single);
                if (const QueryBondPtr queryBond = only->queryBond())
                    queryBond->setBondType(corvane::Bond::Single);
                only->update();
            }
            continue;
        }
        if (atom->massNumber() != corvane::unsetMassNumber || atom->formalCharge() != 0)
            continue;
        constexpr auto carbon = corvane::ElementType(6);
        atom->setElementType(carbon);
        if (queryMode || item->queryAtom())
            item->setQueryAtom(boost::make_shared<QueryAtom>(carbon));
        item->setLabelOption(2);
        item->setVisible(true);
    }
}

/// Completes the hydrogens once more and folds that edit into the first: a hydrogen added and
/// then taken away again never gets an item.
void settleHydrogensAgain(corvane::Molecule& molecule, HydrogenEdit& edit,
                          const std::vector<corvane::AtomPtr>& partsOf)
{
    OEMoleculeBridge bridge(&molecule);
    bridge.limitToPartsOf(partsOf);
    const HydrogenEdit again = bridge.completeHydrogens();
    for (const corvane::AtomPtr& hydrogen : again.removed) {
        const auto added = std::find(edit.added.begin(), edit.added.end(), hydrogen);
        if (added != edit.added.end())
            edit.added.erase(added);
        else if (std::find(edit.removed.begin(), edit.removed.end(), hydrogen) ==
                 edit.removed.end())
            edit.removed.push_back(hydrogen);
    }
    for (const corvane::AtomPtr& hydrogen : again.added)
        if (std::find(edit.added.begin(), edit.added.end(), hydrogen) == edit.added.end())
            edit.added.push_back(hydrogen);
}

} // namespace

void layoutDrawnStructure(GraphicsMolecule& molecule, const StructureLayoutOptions& options)
{
    // The toolkit reads each connected part on its own, and a part that a layout left stays as it
    // is when it is laid out again: only the parts that differ from what the last layout kept are
    // laid out, the others keep their atoms, bonds and items as they are.
    const QList<GraphicsAtom*> atomItems = molecule.atoms();
    // Only a part an edit changed holds a hydrogen past its valence.
    settleOverbondedHydrogens(atomItems, options.queryMode);
    const corvane::MoleculePtr built = molecule.molecule();
    if (!built)
        return;
    DrawingParts parts(atomItems, molecule.bonds());
    KeptLayout::Changes changes;
    if (options.kept)
        changes = options.kept->changes(molecule, parts, options.queryMode);
    else
        changes.parts.assign(parts.atoms.size(), true);
    const bool whole = std::all_of(changes.parts.begin(), changes.parts.end(),
                                   [](bool changed) { return changed; });
    std::vector<GraphicsAtom*> changedAtoms;
    std::vector<GraphicsBond*> changedBonds;
    std::vector<GraphicsBond*> keptBonds;
    for (std::size_t index = 0; index < parts.atoms.size(); ++index) {
        if (!changes.parts[index]) {
            keptBonds.insert(keptBonds.end(), parts.bonds[index].begin(), parts.bonds[index].end());
            continue;
        }
        changedAtoms.insert(changedAtoms.end(), parts.atoms[index].begin(),
                            parts.atoms[index].end());
        changedBonds.insert(changedBonds.end(), parts.bonds[index].begin(),
                            parts.bonds[index].end());
    }
    layoutWork().atomsLaidOut += changedAtoms.size();
    if (options.queryMode) {
        copyQueryBondTypes(changedBonds);
        // The toolkit gives the other parts' bonds back the types they hold.
        copyQueryBondTypes(keptBonds, false);
    }
    std::set<corvane::AtomPtr> labelledBefore;
    for (const corvane::AtomPtr& atom : built->atoms())
        if (atom->isChiral())
            labelledBefore.insert(atom);
    // The atoms whose parts the toolkit reads: none when the whole drawing is read.
    std::vector<corvane::AtomPtr> partsOf;
    if (!whole)
        for (const GraphicsAtom* item : changedAtoms)
            if (item->atom())
                partsOf.push_back(item->atom());

    HydrogenEdit hydrogens;
    if (whole || !partsOf.empty()) {
        // Bonds drawn aromatic: new ones of the generic type, and rings already given a Kekulé
        // form of aromatic types, so that laying out an unchanged ring again keeps it aromatic.
        std::vector<corvane::BondPtr> drawnAromatic;
        if (options.queryMode) {
            std::unordered_set<const corvane::Bond*> laidOut;
            if (!whole)
                for (const GraphicsBond* item : changedBonds)
                    laidOut.insert(item->bond().get());
            drawnAromatic = aromaticBondsOf(*built);
            for (const corvane::BondPtr& bond :
                 aromaticRingBondsOf(*built, whole ? nullptr : &laidOut))
                if (bond->type() != corvane::Bond::Aromatic)
                    drawnAromatic.push_back(bond);
            if (!whole)
                std::erase_if(drawnAromatic, [&laidOut](const corvane::BondPtr& bond) {
                    return !laidOut.count(bond.get());
                });
        }
        OEMoleculeBridge bridge(built.get());
        bridge.limitToPartsOf(partsOf);
        hydrogens = completeHydrogensKeepingCounts(bridge);
        const std::vector<int> ordersCounted = bondOrdersOf(*built);
        // Perceives the aromatic bonds first.
        bridge.perceiveAromaticity();
        drawKekuleFormOf(*built, drawnAromatic);
        // Hydrogens follow the bond orders that are drawn: an aromatic bond the toolkit could
        // not give a Kekulé form (a ring an edit opened) was counted as single above.
        if (bondOrdersOf(*built) != ordersCounted)
            settleHydrogensAgain(*built, hydrogens, partsOf);
        // The toolkit lays out the whole molecule to place hydrogens; skip it when every
        // hydrogen already has a position.
        if (hasUnplacedHydrogen(*built))
            placeHydrogenAtoms(*built, partsOf);
    }

    // The items of the parts laid out, in child order: the hydrogens the toolkit added and
    // removed are theirs.
    std::vector<GraphicsAtom*> laidOutItems;
    if (!whole)
        for (qsizetype i = 0; i < atomItems.size(); ++i)
            if (changes.parts[parts.partOfItem[std::size_t(i)]])
                laidOutItems.push_back(atomItems[i]);
    const std::unique_ptr<SceneItemIndex> index =
        hydrogens.added.empty() && hydrogens.removed.empty() ? nullptr
        : whole ? std::make_unique<SceneItemIndex>(molecule)
                : std::make_unique<SceneItemIndex>(molecule, laidOutItems);
    std::vector<GraphicsAtom*> addedItems;
    for (const corvane::AtomPtr& hydrogen : hydrogens.added) {
        if (GraphicsAtom* item = addHydrogenAtomItem(hydrogen, *built, molecule, *index)) {
            addedItems.push_back(item);
            item->updatePosition();
            // The placement leaves out the hydrogens of carbons. One without a position is never
            // shown, and a read of the drawing gives it the one of its item: it takes that now.
            if (hydrogen->position().isUndefined()) {
                hydrogen->setPosition(modelPosition(item->centre(), molecule.bondLength()));
                ++layoutWork().hydrogensPositionedAtTheirItems;
            }
            item->updateColour(true);
            item->updateVisibility();
        }
    }
    QList<GraphicsAtom*> bearers;
    for (const corvane::AtomPtr& hydrogen : hydrogens.removed) {
        const GraphicsAtom* item = index->atomItem(hydrogen);
        if (!item)
            continue;
        const QList<GraphicsAtom*> neighbours = item->neighbours();
        if (neighbours.size() == 1)
            bearers.append(neighbours.first());
    }
    std::vector<DrawingParts::Removal> removedItems;
    std::unordered_set<const GraphicsAtom*> removed;
    for (GraphicsAtom* bearer : bearers) {
        if (GraphicsAtom* hydrogen = hydrogenNeighbourToRemove(*bearer)) {
            removedItems.push_back({hydrogen, hydrogen->bonds()});
            removed.insert(hydrogen);
            molecule.removeAtom(hydrogen);
        }
    }

    built->clearStereoGroups(2);
    if (built->hasStereoGroups())
        for (const corvane::AtomPtr& atom : built->atoms())
            if (atom->isChiral() && !atom->hasStereoGroup() && !labelledBefore.count(atom))
                atom->setStereoGroup(corvane::StereoGroup(corvane::StereoGroup::Absolute, 1));
    // The molecule's atom items now, in child order: those before but for the removed ones,
    // then those the layout added. Until now the layout showed or hid only the items it added,
    // none of which was shown before.
    std::vector<GraphicsAtom*> itemsLeft;
    itemsLeft.reserve(std::size_t(atomItems.size()) + addedItems.size());
    for (GraphicsAtom* item : atomItems)
        if (removed.empty() || !removed.count(item))
            itemsLeft.push_back(item);
    const std::size_t addedFrom = itemsLeft.size();
    for (GraphicsAtom* item : addedItems)
        if (!removed.count(item))
            itemsLeft.push_back(item);
    std::unordered_set<const GraphicsAtom*> shownOnlyNow(itemsLeft.begin() + addedFrom,
                                                         itemsLeft.end());
    if (whole) {
        for (GraphicsAtom* item : itemsLeft)
            refreshAtomItem(*item, true, shownOnlyNow);
    } else {
        // Items of the parts laid out, those the layout added, and those of the other parts
        // that a layout moved away from their atoms' positions afterwards, in child order. Of
        // the other parts' items, only those shown or hidden since are shown or hidden again:
        // the rule gives the rest what they show.
        const std::unordered_set<const GraphicsAtom*> unplaced(changes.unplaced.begin(),
                                                               changes.unplaced.end());
        const std::unordered_set<const GraphicsAtom*> reshown(changes.reshown.begin(),
                                                              changes.reshown.end());
        std::vector<std::pair<GraphicsAtom*, bool>> refreshed;
        for (qsizetype i = 0; i < atomItems.size(); ++i) {
            GraphicsAtom* item = atomItems[i];
            if (changes.parts[parts.partOfItem[std::size_t(i)]]) {
                if (removed.empty() || !removed.count(item))
                    refreshed.emplace_back(item, true);
            } else if (!unplaced.empty() && unplaced.count(item) && !removed.count(item)) {
                refreshed.emplace_back(item, reshown.count(item) != 0);
            }
        }
        for (auto item = itemsLeft.begin() + addedFrom; item != itemsLeft.end(); ++item)
            refreshed.emplace_back(*item, true);
        for (const auto& [item, showToo] : refreshed)
            refreshAtomItem(*item, showToo, shownOnlyNow);
    }
    const std::vector<const GraphicsAtom*> moved =
        settleShownHydrogens(molecule, itemsLeft, shownOnlyNow);
    if (!options.kept)
        return;
    // What the layout leaves is kept for the next one: the parts it laid out or moved items of.
    // The parts left are those before but for the hydrogens the layout added and removed.
    ++layoutWork().keptLayouts;
    std::vector<bool> keep = changes.parts;
    if (!parts.update(removedItems, addedItems)) {
        const DrawingParts before = std::move(parts);
        parts = DrawingParts(molecule);
        keep.assign(parts.atoms.size(), false);
        for (std::size_t index = 0; index < parts.atoms.size(); ++index) {
            const DrawingParts::Place* place = before.placeOf(parts.atoms[index].front());
            keep[index] = !place || changes.parts[place->part];
        }
    }
    const std::vector<bool> laidOutParts = keep;
    const DrawingParts& left = parts;
    const auto keepPartOf = [&left, &keep](const GraphicsAtom* item) {
        if (const DrawingParts::Place* place = left.placeOf(item))
            keep[place->part] = true;
    };
    std::for_each(changes.unplaced.begin(), changes.unplaced.end(), keepPartOf);
    std::for_each(moved.begin(), moved.end(), keepPartOf);
    options.kept->keep(molecule, left, keep);
    if (options.laidOut && !whole) {
        LaidOutItems& out = *options.laidOut;
        out.whole = false;
        for (std::size_t index = 0; index < left.atoms.size(); ++index) {
            if (!laidOutParts[index])
                continue;
            out.items.insert(left.atoms[index].begin(), left.atoms[index].end());
            out.moved.insert(left.atoms[index].begin(), left.atoms[index].end());
        }
        for (const GraphicsAtom* item : changes.unplaced)
            if (!removed.count(item))
                out.moved.insert(item);
        out.moved.insert(moved.begin(), moved.end());
        // A label may show whether its neighbours are shown.
        for (const GraphicsAtom* item : changes.reshown) {
            if (removed.count(item))
                continue;
            out.items.insert(item);
            for (const GraphicsAtom* neighbour : item->neighbours())
                out.items.insert(neighbour);
        }
    }
}

corvane::MoleculeText cleanUpStructure(GraphicsMolecule& molecule,
                                       const corvane::MoleculeText& alignmentReference)
{
    corvane::MoleculeText nextReference = alignmentReference;
    if (const corvane::MoleculePtr built = perceivedMolecule(molecule)) {
        // The toolkit lays out the structure with the hydrogens of carbons left out, so that a
        // carbon's four bonds do not turn its chain into a straight line; those hydrogens come
        // back without a position and are set around their atoms below.
        generate2DDepiction(*built);
        nextReference = fitToAlignmentReference(built, alignmentReference);
        molecule.setBondLength(bondLengthScale(*built, molecule.settings().bondLength()));
    }
    refreshAtomItems(molecule);
    placeUnpositionedHydrogens(molecule);
    for (GraphicsBond* item : molecule.bonds())
        item->updateHighlight();
    placeDiagramLabels(&molecule);
    // The toolkit may put atoms of a crowded structure on top of one another.
    resolveAtomOverlaps(&molecule);
    return nextReference;
}

corvane::MoleculeText fitToAlignmentReference(const corvane::MoleculePtr& laidOut,
                                              const corvane::MoleculeText& alignmentReference)
{
    if (!laidOut)
        return alignmentReference;
    if (!alignmentReference.text().empty()) {
        if (const corvane::MoleculePtr reference =
                corvane::MoleculeText::toMolecule(alignmentReference)) {
            AlignmentOptions options;
            options.setAllowMirror(true);
            layoutWork().atomsFitted += laidOut->atomCount();
            if (holdsSameAtoms(*reference, *laidOut)) {
                fitOntoSameAtoms(options, laidOut, reference);
            } else {
                ++layoutWork().referenceSearches;
                alignToReference(options, laidOut, reference);
            }
            laidOut->orientByBondAngles();
        }
    }
    return corvane::MoleculeText::fromMolecule(*laidOut);
}

corvane::MoleculePtr perceivedMolecule(GraphicsMolecule& molecule)
{
    placeDoubleBondHydrogens(&molecule);
    corvane::MoleculePtr built = molecule.molecule();
    if (built) {
        perceiveStereoKeepingBondTypes(*built);
        corvane::markRingBonds(*built);
    }
    return built;
}

bool perceiveStereoKeepingBondTypes(corvane::Molecule& molecule)
{
    // The perception sets every bond's type from the toolkit's aromaticity; in the query
    // sketcher a ring drawn aromatic that the toolkit finds none in keeps a Kekulé form of
    // aromatic types, which the aromatic query bonds follow.
    return keepingBondTypes(molecule,
                            [](corvane::Molecule& drawn) { return perceiveStereoCentres(drawn); });
}
