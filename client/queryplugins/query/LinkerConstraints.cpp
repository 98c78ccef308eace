/*
 * Measures how many bonds separate two matched atoms of a molecule, and orders the bonds of a
 * query for the search. Both length constraints look up their ends in the atom mapping, run the
 * same breadth-first search on storage shared within the thread, and hand the length to their
 * condition. The linker alone blocks the other mapped atoms and can avoid ring bonds. Separately,
 * a query graph is split into sections, each grown from a start atom by one touching bond at a
 * time.
 */
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "chemistry/ArchivePointerOwnership.h"
#include "query/LinkerConstraints.h"

#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/MoleculeGraph.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

using corvane::ByteStreamReader;
using corvane::ByteStreamWriter;
using corvane::Molecule;

namespace {

/// Breadth-first search storage reused by every linker test on this thread, so a test allocates
/// only when it meets a larger molecule than before.
struct PathScratch
{
    // A vertex counts as blocked or reached only if its mark equals one of the current pair of
    // values. Marks left by earlier searches are smaller and read as untouched, so the vector need
    // not be cleared for each test.
    std::vector<std::uint32_t> mark;
    std::vector<std::size_t> queue;
    std::uint32_t stamp = 0;

    /// Two fresh mark values (blocked, reached) for a graph of count vertices.
    std::pair<std::uint32_t, std::uint32_t> begin(std::size_t count)
    {
        if (mark.size() < count)
            mark.resize(count, 0);
        // Adding 2 would wrap here, and old marks could then equal new values. Clearing to 0 works
        // because 0 is never handed out: the first pair after it is 1 and 2.
        if (stamp > std::numeric_limits<std::uint32_t>::max() - 2) {
            std::fill(mark.begin(), mark.end(), 0);
            stamp = 0;
        }
        stamp += 2;
        queue.clear();
        return {stamp - 1, stamp};
    }
};

PathScratch& pathScratch()
{
    // One instance per thread needs no locking, but a search must finish before the next begin()
    // on the same thread, which empties the queue and changes the marks in use.
    thread_local PathScratch scratch;
    return scratch;
}

/// Shortest path length from start to target over vertices not marked blocked; start and
/// target must differ and be vertices of the molecule.
int breadthFirstLength(const Molecule& molecule, std::size_t start, std::size_t target,
                       bool avoidRingBonds, PathScratch& scratch, std::uint32_t blocked,
                       std::uint32_t reached)
{
    const auto& graph = corvane::graphOf(molecule);
    scratch.mark[start] = reached;
    scratch.queue.push_back(start);
    std::size_t levelEnd = scratch.queue.size();
    int length = 0;
    for (std::size_t head = 0; head < scratch.queue.size(); ++head) {
        // The queue holds vertices by rising distance, and levelEnd is where the next distance
        // begins. For a chain 0-1-2 searched from 0 to 2, head 0 queues vertex 1 at length 0; head
        // 1 equals levelEnd, so length becomes 1, and meeting vertex 2 returns 2.
        if (head == levelEnd) {
            ++length;
            levelEnd = scratch.queue.size();
        }
        for (const auto& edge : corvane::outEdgeRange(molecule, scratch.queue[head])) {
            const std::size_t next = boost::target(edge, graph);
            const std::uint32_t nextMark = scratch.mark[next];
            if (nextMark == reached || (nextMark == blocked && next != target))
                continue;
            if (avoidRingBonds) {
                const auto& bond = graph[edge];
                // An edge without a bond object counts as outside a ring and stays usable.
                if (bond && bool(bond->inRing()))
                    continue;
            }
            if (next == target)
                return length + 1;
            scratch.mark[next] = reached;
            scratch.queue.push_back(next);
        }
    }
    return noPathLength;
}

/// Length between the images of the two ends with every other image blocked (linker) or nothing
/// blocked; -1 when an end is not matched.
int mappedPathLength(const AtomMapping& atomPairs, const Molecule& molecule, QueryAtomId id1,
                     QueryAtomId id2, bool blockOtherImages, bool avoidRingBonds)
{
    const std::size_t start = mappedVertex(atomPairs, id1);
    const std::size_t target = mappedVertex(atomPairs, id2);
    const std::size_t count = molecule.atomCount();
    // -1 keeps an unmatched end apart from a real length of 0 and from noPathLength, which is
    // passed on to the condition.
    if (start == nullVertex || target == nullVertex || start >= count || target >= count)
        return -1;
    // The search marks the start as reached and so could never arrive at it again; equal ends have
    // to be answered first.
    if (start == target)
        return 0;
    PathScratch& scratch = pathScratch();
    const auto [blocked, reached] = scratch.begin(count);
    if (blockOtherImages) {
        for (const auto& pair : atomPairs) {
            const std::size_t vertex = pair.second;
            if (vertex != start && vertex != target && vertex < count)
                scratch.mark[vertex] = blocked;
        }
    }
    return breadthFirstLength(molecule, start, target, avoidRingBonds, scratch, blocked, reached);
}

} // namespace

int linkerPathLength(const Molecule& molecule, std::size_t start, std::size_t target,
                     const std::vector<unsigned char>& blocked, bool avoidRingBonds)
{
    const std::size_t count = molecule.atomCount();
    if (start >= count || target >= count)
        return noPathLength;
    if (start == target)
        return 0;
    PathScratch& scratch = pathScratch();
    const auto [blockedMark, reached] = scratch.begin(count);
    // The smaller size lets blocked be empty or shorter than the molecule, in which case the
    // remaining vertices are open, and ignores entries past the last atom.
    for (std::size_t vertex = 0; vertex < std::min(blocked.size(), count); ++vertex) {
        if (blocked[vertex] != 0 && vertex != start && vertex != target)
            scratch.mark[vertex] = blockedMark;
    }
    return breadthFirstLength(molecule, start, target, avoidRingBonds, scratch, blockedMark,
                              reached);
}

// Shared ends and condition

PathLengthConstraintBase::PathLengthConstraintBase()
    : m_condition(Conditions::makeInclusiveRange(0, 999999))
{
}

void PathLengthConstraintBase::remapAtomIds(const std::map<QueryAtomId, QueryAtomId>& idMap)
{
    // Each end is looked up once by its old id, so a map that swaps 1 and 2 turns the ends (1, 2)
    // into (2, 1). An id absent from the map is kept.
    for (QueryAtomId* id : {&m_atomId1, &m_atomId2}) {
        if (const auto found = idMap.find(*id); found != idMap.end())
            *id = found->second;
    }
}

void PathLengthConstraintBase::readEnds(ByteStreamReader& reader)
{
    // The order must mirror writeEnds, since the fields carry no names in the record.
    m_atomId1 = reader.readU16();
    m_atomId2 = reader.readU16();
    m_condition = Conditions::readIntCondition(reader);
}

void PathLengthConstraintBase::writeEnds(ByteStreamWriter& writer) const
{
    writer.writeCheckedU16(static_cast<std::int64_t>(m_atomId1), "path constraint atom id");
    writer.writeCheckedU16(static_cast<std::int64_t>(m_atomId2), "path constraint atom id");
    Conditions::writeIntCondition(writer, m_condition);
}

bool PathLengthConstraintBase::lengthAccepted(int length) const
{
    // A length of noPathLength is tested like any other. The default range 0..999999 includes
    // 99999 and so accepts ends with no path between them, while a range such as 1..3 rejects
    // them.
    return !m_condition || m_condition->test(length);
}

// Linker

bool LinkerConstraint::matches(const AtomMapping& atomPairs, const Molecule& molecule) const
{
    // With the ends mapped to atoms 3 and 8 and another query atom mapped to 5, the route 3-5-8 is
    // closed, and the length is that of the shortest way around atom 5.
    const int length = mappedPathLength(atomPairs, molecule, m_atomId1, m_atomId2, true,
                                        m_cyclicity == noRingBonds);
    return length >= 0 && lengthAccepted(length);
}

void LinkerConstraint::read(ByteStreamReader& reader)
{
    // The version byte has to be consumed although its value is not used, or every later field
    // would be read one byte early.
    reader.readByte();
    readEnds(reader);
    m_cyclicity = reader.readByte();
    m_label = reader.readString();
}

void LinkerConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    writeEnds(writer);
    writer.writeCheckedByte(m_cyclicity, "linker cyclicity");
    writer.writeString(m_label);
}

// Bond path length

bool BondPathLengthConstraint::matches(const AtomMapping& atomPairs, const Molecule& molecule) const
{
    // Nothing is blocked here, so the path may run through atoms matched by other query atoms.
    const int length = mappedPathLength(atomPairs, molecule, m_atomId1, m_atomId2, false, false);
    return length >= 0 && lengthAccepted(length);
}

void BondPathLengthConstraint::read(ByteStreamReader& reader)
{
    reader.readByte();
    readEnds(reader);
}

void BondPathLengthConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    writeEnds(writer);
}

// Contiguous sections

namespace {

using QueryEdge = ContiguousSection::Edge;

bool isOptionalVertex(const QueryGraph& graph, std::size_t vertex)
{
    const auto& atom = graph[vertex];
    return atom && atom->isOptional();
}

/// False when an end of the edge is an optional atom with exactly one bond.
bool isRequiredSectionEdge(const QueryGraph& graph, const QueryEdge& edge)
{
    for (const std::size_t end : {boost::source(edge, graph), boost::target(edge, graph)}) {
        // An optional atom with two or more bonds does not make its bonds optional, because the
        // query continues beyond it.
        if (isOptionalVertex(graph, end) && boost::out_degree(end, graph) == 1)
            return false;
    }
    return true;
}

/// Vertex 0 before anything is visited; then the lowest vertex neither visited nor optional.
bool firstUnvisitedSectionAtom(const QueryGraph& graph, const std::vector<bool>& visited,
                               bool anyVisited, std::size_t& start)
{
    // Vertex 0 starts the first section even when it is optional. The caller must have ruled out
    // an empty graph.
    if (!anyVisited) {
        start = 0;
        return true;
    }
    for (std::size_t vertex = 0; vertex < visited.size(); ++vertex) {
        if (!visited[vertex] && !isOptionalVertex(graph, vertex)) {
            start = vertex;
            return true;
        }
    }
    return false;
}

/// Moves one remaining edge to the section: a ring closure (both ends visited) as soon as one is
/// seen, else the last edge seen with one visited end. False when no edge touches the section.
bool takeSectionEdge(const QueryGraph& graph, std::vector<QueryEdge>& remaining,
                     std::vector<bool>& visited, std::vector<QueryEdge>& sectionEdges)
{
    std::size_t chosen = remaining.size();
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        const bool sourceVisited = visited[boost::source(remaining[i], graph)];
        const bool targetVisited = visited[boost::target(remaining[i], graph)];
        if (sourceVisited && targetVisited) {
            chosen = i;
            break;
        }
        // Later candidates overwrite earlier ones, so the last one wins. In a triangle with 0-1
        // already taken and 1-2, 2-0 remaining, 2-0 is taken first; 1-2 then has both ends visited
        // and follows as the ring closure.
        if (sourceVisited != targetVisited)
            chosen = i;
    }
    if (chosen == remaining.size())
        return false;
    const QueryEdge edge = remaining[chosen];
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(chosen));
    visited[boost::source(edge, graph)] = true;
    visited[boost::target(edge, graph)] = true;
    sectionEdges.push_back(edge);
    return true;
}

} // namespace

std::vector<ContiguousSectionPtr> findContiguousSections(const SubstructureSearchQuery& query)
{
    const QueryGraph& graph = query.graph();
    const std::size_t count = boost::num_vertices(graph);
    std::vector<ContiguousSectionPtr> sections;
    if (count == 0)
        return sections;

    // Remaining edges in creation order (the edge list order).
    std::vector<QueryEdge> remaining;
    remaining.reserve(boost::num_edges(graph));
    for (const auto& edge : corvane::edgeRange(graph))
        remaining.push_back(edge);

    std::vector<bool> visited(count, false);
    bool anyVisited = false;
    std::size_t start = 0;
    while (firstUnvisitedSectionAtom(graph, visited, anyVisited, start)) {
        visited[start] = true;
        anyVisited = true;
        std::vector<QueryEdge> sectionEdges;
        const auto outEdges = boost::out_edges(start, graph);
        // An atom without bonds still forms a section, with a start and no edges.
        if (outEdges.first != outEdges.second) {
            // The edge-list descriptor of the start's first out-edge.
            const auto first = std::find(remaining.begin(), remaining.end(), *outEdges.first);
            if (first != remaining.end()) {
                const QueryEdge edge = *first;
                remaining.erase(first);
                visited[boost::source(edge, graph)] = true;
                visited[boost::target(edge, graph)] = true;
                sectionEdges.push_back(edge);
            }
            // Each successful call removes one remaining edge, so the loop ends once no edge left
            // touches the section.
            while (takeSectionEdge(graph, remaining, visited, sectionEdges)) {
            }
        }
        // Bonds to optional end atoms go last, and the stable partition keeps the search order
        // within both groups. In a chain 0-1-2 with atom 2 optional, 1-2 moves behind any other
        // bond of the section.
        std::stable_partition(sectionEdges.begin(), sectionEdges.end(), [&](const QueryEdge& edge) {
            return isRequiredSectionEdge(graph, edge);
        });
        sections.push_back(boost::make_shared<ContiguousSection>(start, std::move(sectionEdges)));
    }
    return sections;
}

boost::shared_ptr<SubstructureSearchQuery> makeVariableRingWithLinkerQuery(int n, int m)
{
    // At least two atoms give the linker two different ends, and n < m leaves its range more than
    // one length.
    if (!(1 < n && n < m))
        return {};
    auto query = boost::make_shared<SubstructureSearchQuery>();
    query->name() = "VariableRingWithLinker";
    const QueryAtom carbon(static_cast<corvane::ElementType>(6));
    for (int i = 0; i < n; ++i)
        query->addAtomCopy(carbon);
    const QueryBond single(corvane::Bond::Single);
    for (int i = 0; i + 1 < n; ++i)
        query->addBondCopy(static_cast<std::size_t>(i), static_cast<std::size_t>(i + 1), single);
    // The chain already supplies n - 1 bonds of the ring. For n = 5 and m = 7 it has 4, and the
    // linker adds 1 to 3, giving rings of 5 to 7 atoms.
    query->addSubstructureConstraint(boost::make_shared<LinkerConstraint>(
        0, static_cast<QueryAtomId>(n - 1), Conditions::makeInclusiveRange(1, m - n + 1)));
    return query;
}

// Registers both classes so that archives can save and load them through base pointers. The
// registration covers the archive types whose headers come before it, which is why the text
// archive headers are included at the top.
BOOST_CLASS_EXPORT_IMPLEMENT(LinkerConstraint)
BOOST_CLASS_EXPORT_IMPLEMENT(BondPathLengthConstraint)
