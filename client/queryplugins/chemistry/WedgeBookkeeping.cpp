/*
 * Works out which vertex of a wedged bond is the stereo centre, and edits the wedge, label and
 * group marks that hang on that answer. The shared step is wedgeEndOf, which turns a wedge code
 * and the stored source and target into one vertex. A code only has meaning relative to the stored
 * direction, so wedgeEnd first recovers the stored edge from an out-edge descriptor, while the
 * loops over edgeRange already have it. Queries return found flags or empty pointers instead of
 * failing, and edits change the atoms and bonds in place through their shared pointers.
 */
#include "chemistry/WedgeBookkeeping.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Hydrogens.h"

#include <set>

namespace corvane {

namespace {

constexpr int narrowEnd = 1;

/// The stored edge that carries the descriptor's payload slot; an out-edge descriptor names the
/// edge from the vertex it was taken at, which need not be the stored source.
std::pair<Molecule::Edge, bool> storedEdge(const Molecule::Edge& edge, const Molecule& molecule)
{
    // Both descriptors of an undirected edge point to the same property slot, whichever end they
    // were taken at, so the slot's address identifies the edge even when source and target are
    // swapped. A default-constructed descriptor has no slot and is reported as not found. The
    // search is a linear scan over the edges.
    const void* slot = edge.get_property();
    if (slot)
        for (const auto& stored : edgeRange(molecule))
            if (stored.get_property() == slot)
                return {stored, true};
    return {Molecule::Edge(), false};
}

} // namespace

bool isWedgeCode(int wedge)
{
    // The range test relies on the four wedge codes being consecutive, with HashedNarrowAtTarget
    // lowest and SolidNarrowAtSource highest. A code added between or outside them changes what
    // counts as a wedge everywhere here.
    return wedge >= Bond::HashedNarrowAtTarget && wedge <= Bond::SolidNarrowAtSource;
}

std::pair<Molecule::VertexIndex, bool> wedgeEndOf(int wedge, Molecule::VertexIndex source,
                                                  Molecule::VertexIndex target, int selector)
{
    if (!isWedgeCode(wedge) || (selector != 0 && selector != narrowEnd))
        return {0, false};
    const bool narrowAtTarget =
        wedge == Bond::HashedNarrowAtTarget || wedge == Bond::SolidNarrowAtTarget;
    // The target is the answer when both questions agree: narrow end wanted and narrow at target,
    // or wide end wanted and narrow at source. For edge (4, 7) with SolidNarrowAtSource, selector
    // 1 compares true with false and gives 4, while selector 0 compares false with false and gives
    // 7.
    return {(selector == narrowEnd) == narrowAtTarget ? target : source, true};
}

std::pair<Molecule::VertexIndex, bool> wedgeEnd(const Molecule::Edge& edge,
                                                const Molecule& molecule, int selector)
{
    const auto [stored, found] = storedEdge(edge, molecule);
    if (!found)
        return {0, false};
    const BondPtr& bond = graphEdge(molecule, stored);
    if (!bond)
        return {0, false};
    return wedgeEndOf(bond->wedge(), boost::source(stored, molecule.graph()),
                      boost::target(stored, molecule.graph()), selector);
}

bool isWedgeStereoCentre(Molecule::VertexIndex vertex, const Molecule& molecule)
{
    if (vertex >= molecule.atomCount())
        return false;
    const AtomPtr& atom = graphVertex(molecule, vertex);
    // The set is built afresh for this one question, so each call costs a pass over all bonds.
    return atom && wedgeStereoCentreAtoms(molecule).count(atom.get()) != 0;
}

std::unordered_set<const Atom*> wedgeStereoCentreAtoms(const Molecule& molecule)
{
    std::unordered_set<const Atom*> centres;
    for (const auto& edge : edgeRange(molecule)) {
        const BondPtr& bond = graphEdge(molecule, edge);
        if (!bond)
            continue;
        const auto [end, found] = wedgeEndOf(bond->wedge(), boost::source(edge, molecule.graph()),
                                             boost::target(edge, molecule.graph()), narrowEnd);
        // An atom with several wedges starting at it is entered once. The raw pointers do not own
        // the atoms, so the set must not outlive the molecule's hold on them.
        if (found && graphVertex(molecule, end))
            centres.insert(graphVertex(molecule, end).get());
    }
    return centres;
}

bool anyNeighbourIsWedgeStereoCentre(Molecule::VertexIndex vertex, const Molecule& molecule)
{
    if (vertex >= molecule.atomCount())
        return false;
    for (std::size_t neighbour : adjacentVertexRange(molecule, vertex))
        if (isWedgeStereoCentre(neighbour, molecule))
            return true;
    return false;
}

bool anyNeighbourChiral(Molecule::VertexIndex vertex, const Molecule& molecule)
{
    if (vertex >= molecule.atomCount())
        return false;
    for (std::size_t neighbour : adjacentVertexRange(molecule, vertex)) {
        const AtomPtr& atom = graphVertex(molecule, neighbour);
        if (atom && atom->isChiral())
            return true;
    }
    return false;
}

void Bond::flipWedge()
{
    // The change is noted before the code is examined, so a plain bond also counts as touched
    // although its wedge stays the same.
    m_changes.note();
    // Only hashed and solid are exchanged; the narrow end stays where it was, so the stereo centre
    // is the same atom after the flip. Flipping twice restores the original code.
    switch (m_wedge) {
    case HashedNarrowAtTarget:
        m_wedge = SolidNarrowAtTarget;
        break;
    case SolidNarrowAtTarget:
        m_wedge = HashedNarrowAtTarget;
        break;
    case HashedNarrowAtSource:
        m_wedge = SolidNarrowAtSource;
        break;
    case SolidNarrowAtSource:
        m_wedge = HashedNarrowAtSource;
        break;
    default:
        break;
    }
}

AtomPtr Molecule::wedgeAtom(const BondPtr& bond, int selector) const
{
    if (!bond)
        return {};
    // The bond alone does not know its direction in the graph, so its edge is looked up first to
    // give source and target.
    const auto [edge, found] = edgeOfBond(bond);
    if (!found)
        return {};
    const auto [end, hasEnd] = wedgeEndOf(bond->wedge(), boost::source(edge, m_graph),
                                          boost::target(edge, m_graph), selector);
    return hasEnd ? m_graph[end] : AtomPtr();
}

std::vector<AtomPtr> Molecule::collectEdgeAtoms(int selector) const
{
    std::vector<AtomPtr> result;
    for (const auto& edge : edgeRange(*this)) {
        const BondPtr& bond = m_graph[edge];
        if (!bond)
            continue;
        const auto [end, found] = wedgeEndOf(bond->wedge(), boost::source(edge, m_graph),
                                             boost::target(edge, m_graph), selector);
        // Atoms are added in edge order and once per bond, so an atom shared by two wedges appears
        // twice.
        if (found && m_graph[end])
            result.push_back(m_graph[end]);
    }
    return result;
}

std::set<AtomPtr> Molecule::stereoCentreHydrogens() const
{
    std::set<AtomPtr> result;
    for (const auto& edge : edgeRange(*this)) {
        const BondPtr& bond = m_graph[edge];
        if (!bond)
            continue;
        const auto [centre, found] = wedgeEndOf(bond->wedge(), boost::source(edge, m_graph),
                                                boost::target(edge, m_graph), narrowEnd);
        if (!found)
            continue;
        // Two wedges can share a centre and so reach the same hydrogens twice; the set keeps one
        // of each.
        for (std::size_t neighbour : adjacentVertexRange(*this, centre))
            if (isHydrogenAtom(m_graph[neighbour]))
                result.insert(m_graph[neighbour]);
    }
    return result;
}

bool Molecule::inspectWedgedBonds() const
{
    for (const auto& edge : edgeRange(*this)) {
        const BondPtr& bond = m_graph[edge];
        // Only bonds between two non-hydrogen atoms are judged. A wedge drawn to a hydrogen is
        // passed over, even though its centre then has a hydrogen neighbour.
        if (!bond || !isNotHydrogenAtom(edgeSourceAtom(*this, edge)) ||
            !isNotHydrogenAtom(edgeTargetAtom(*this, edge)))
            continue;
        const auto [centre, found] = wedgeEndOf(bond->wedge(), boost::source(edge, m_graph),
                                                boost::target(edge, m_graph), narrowEnd);
        if (found && hydrogenNeighbourCount(centre, *this, protiumOnlyMode) > 0)
            return false;
    }
    return true;
}

std::size_t Molecule::wedgedBondCount() const
{
    std::size_t count = 0;
    for (const auto& edge : edgeRange(*this))
        if (const BondPtr& bond = m_graph[edge]; bond && bond->wedge() != Bond::PlainWedge)
            ++count;
    return count;
}

void Molecule::flipAllWedges()
{
    for (const auto& edge : edgeRange(*this))
        if (const BondPtr& bond = m_graph[edge])
            bond->flipWedge();
}

void Molecule::clearAtomStereo(VertexIndex vertex)
{
    if (vertex >= atomCount() || !m_graph[vertex])
        return;
    // The pointer is copied rather than referenced, so the atom stays alive and comparable through
    // the edits below.
    const AtomPtr atom = m_graph[vertex];
    atom->setCipLabel(NoCipLabel);
    removeStereoCentre(atom);
    for (const auto& edge : edgeRange(*this)) {
        const BondPtr& bond = m_graph[edge];
        const VertexIndex source = boost::source(edge, m_graph);
        const VertexIndex target = boost::target(edge, m_graph);
        if (!bond || (source != vertex && target != vertex))
            continue;
        const auto [end, found] = wedgeEndOf(bond->wedge(), source, target, narrowEnd);
        // Only wedges that start at this atom are flattened. A wedge whose wide end lies here
        // describes the neighbour's configuration and is kept.
        if (found && m_graph[end] == atom)
            bond->setWedge(Bond::PlainWedge);
    }
}

void Molecule::clearStereoGroups(int mode)
{
    for (VertexIndex vertex = 0; vertex < atomCount(); ++vertex) {
        const AtomPtr atom = m_graph[vertex];
        if (!atom)
            continue;
        // Mode 2 drops the group only from atoms without a CIP label and leaves labelled atoms
        // alone. The other modes drop it from every atom.
        if (mode == 2) {
            if (atom->cipLabel() == NoCipLabel)
                atom->setStereoGroup(StereoGroup());
            continue;
        }
        // The group has to be read before it is reset below, since it decides whether mode 1 also
        // clears the atom's label, stereo centre and wedges.
        if (mode == 1 && atom->stereoGroup().isAndOrGroup())
            clearAtomStereo(vertex);
        atom->setStereoGroup(StereoGroup());
    }
}

StereoGroup Molecule::nextStereoGroup(int kind) const
{
    if (kind == StereoGroup::NoGroup)
        return {};
    if (kind == StereoGroup::Absolute)
        return {StereoGroup::Absolute, 1};
    // Kinds and numbers are bytes: a kind that does not fit names no group.
    if (kind < 0 || kind > 255)
        return {};
    std::set<int> taken;
    for (VertexIndex vertex = 0; vertex < atomCount(); ++vertex)
        if (const AtomPtr& atom = m_graph[vertex]; atom && atom->stereoGroup().kind == kind)
            taken.insert(atom->stereoGroup().number);
    // The lowest unused number wins, so gaps are refilled: with 1, 2 and 4 taken the result is 3.
    // When all 255 are taken the empty group is returned.
    for (int number = 1; number <= 255; ++number)
        if (taken.count(number) == 0)
            return {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(number)};
    return {};
}

bool Molecule::hasStereoGroups() const
{
    for (VertexIndex vertex = 0; vertex < atomCount(); ++vertex)
        if (const AtomPtr& atom = m_graph[vertex]; atom && atom->hasStereoGroup())
            return true;
    return false;
}

} // namespace corvane
