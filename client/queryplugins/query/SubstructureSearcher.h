#pragma once

// Depth-first substructure search of a query in a molecule, following the query's contiguous
// sections, and the matches it reports.

#include "query/LinkerConstraints.h"
#include "query/SubstructureConstraint.h"

#include "chemistry/Elements.h"
#include "chemistry/Molecule.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {
class MolecularFragment;
}
class QueryAtom;
class MoleculeInvariants;
struct MoleculeObjects;
class QueryBond;
class SubstructureSearchQuery;

/// One embedding: (query atom, atom) and (query bond, bond) pairs in the order the search placed
/// them; the atom (bond) is empty for an optional query atom left without an image (its bond).
class SubstructureMatch
{
public:
    using AtomPair = std::pair<boost::shared_ptr<QueryAtom>, corvane::AtomPtr>;
    using BondPair = std::pair<boost::shared_ptr<QueryBond>, corvane::BondPtr>;

    SubstructureMatch() = default;
    SubstructureMatch(const SubstructureMatch& other);
    SubstructureMatch& operator=(const SubstructureMatch& other);
    virtual ~SubstructureMatch();

    void addAtomPair(const boost::shared_ptr<QueryAtom>& queryAtom, const corvane::AtomPtr& atom);
    void addBondPair(const boost::shared_ptr<QueryBond>& queryBond, const corvane::BondPtr& bond);
    /// Room for that many pairs, so that filling the match allocates once per list.
    void reserve(std::size_t atomPairs, std::size_t bondPairs);

    /// Safe from several threads at once, as long as none changes the match.
    const std::vector<AtomPair>& atomPairs() const
    {
        fillMoleculeSide();
        return m_atomPairs;
    }
    const std::vector<BondPair>& bondPairs() const
    {
        fillMoleculeSide();
        return m_bondPairs;
    }

private:
    friend class SubstructureSearcher;
    static constexpr std::uint32_t noImage = 0xffffffffU;
    enum : std::uint8_t
    {
        moleculeSideSet,
        moleculeSideDue,
        moleculeSideBeingSet,
    };

    /// Lets go of the atoms and bonds of a match nobody holds any more, so that a spare match
    /// keeps no molecule alive; its query atoms and bonds stay for the next refill.
    void releaseMoleculeSide();
    /// Cuts both lists to at most that many pairs and makes room for that many, for the pairs
    /// to be set in place.
    void refill(std::size_t atomPairs, std::size_t bondPairs);
    /// Names the atoms and bonds of the pairs by their places in `objects` (noImage for none),
    /// taken from there when the pairs are first read.
    void setMoleculeSideFrom(std::shared_ptr<const MoleculeObjects> objects);
    void fillMoleculeSide() const
    {
        if (m_moleculeSide.load(std::memory_order_acquire) != moleculeSideSet)
            fillMoleculeSideFromObjects();
    }
    void fillMoleculeSideFromObjects() const;

    // The molecule sides of the pairs are empty while they are due.
    mutable std::vector<AtomPair> m_atomPairs;
    mutable std::vector<BondPair> m_bondPairs;
    /// While the molecule side is due: the objects it comes from, the vertex of each atom pair
    /// and the out-edge entry of each bond pair.
    mutable std::shared_ptr<const MoleculeObjects> m_objects;
    std::vector<std::uint32_t> m_atomImages;
    std::vector<std::uint32_t> m_bondImages;
    mutable std::atomic<std::uint8_t> m_moleculeSide{moleculeSideSet};
};

using SubstructureMatchPtr = boost::shared_ptr<SubstructureMatch>;

/// The molecule atoms of the match's atom pairs, in pair order.
std::vector<corvane::AtomPtr> matchedAtomsOf(const SubstructureMatch& match);
/// A fragment of the molecule holding the match's atoms and bonds in pair order (empty entries
/// of unplaced optional atoms are left out).
boost::shared_ptr<corvane::MolecularFragment> fragmentOfMatch(const corvane::MoleculePtr& molecule,
                                                              const SubstructureMatch& match);

/// Reusable search state. Matches are reported depth first: section starts on molecule vertices
/// in increasing order, neighbours in out-edge order, an optional atom placed before unplaced.
class SubstructureSearcher
{
public:
    using QueryPtr = boost::shared_ptr<SubstructureSearchQuery>;
    using MoleculeEdge = corvane::Molecule::Edge;
    using QueryEdge = ContiguousSection::Edge;

    static constexpr std::uint32_t defaultMaxMatches = 1000000;

    SubstructureSearcher();

    /// The search stops as soon as this many matches are held; 0 never stops it early.
    void setMaxMatches(int limit);
    std::uint32_t maxMatches() const { return m_maxMatches; }
    /// When set, hydrogen atoms (element type 1; not deuterium or tritium) are never images.
    void setFlag(bool ignoreHydrogens);
    bool ignoresHydrogens() const { return m_ignoreHydrogens != 0; }

    /// Runs one search and returns the matches found, in the order found. Seed pairs (query
    /// vertex, molecule vertex or nullVertex) restrict the images of query vertices; only the
    /// first pair of a query vertex counts. The atom and bond tests and the walk along the
    /// molecule's bonds read the invariants kept with the molecule (MoleculeInvariants::of),
    /// made on the first search after a change. Several threads may search one molecule at once,
    /// each with its own searcher and query, while none changes it. A match found in invariants
    /// takes its atoms and bonds from the copies kept with them when it is first read; until
    /// then it keeps all of the molecule's atoms and bonds alive (not the molecule).
    std::vector<SubstructureMatchPtr> search(const corvane::Molecule& molecule,
                                             const QueryPtr& query, const AtomMapping& seed);
    std::vector<SubstructureMatchPtr> search(const corvane::Molecule& molecule,
                                             const QueryPtr& query);
    /// The same search reading the given invariants when they describe the molecule in its
    /// present state (MoleculeInvariants::describes); otherwise it reads the atom and bond
    /// objects themselves.
    std::vector<SubstructureMatchPtr> search(const corvane::Molecule& molecule,
                                             const MoleculeInvariants& invariants,
                                             const QueryPtr& query, const AtomMapping& seed);
    std::vector<SubstructureMatchPtr> search(const corvane::Molecule& molecule,
                                             const MoleculeInvariants& invariants,
                                             const QueryPtr& query);

    /// The nested search of a recursive constraint that a search tests: reads the invariants
    /// that the enclosing search reads, or the atom and bond objects when it reads those (null),
    /// so that nested searches make and look up no invariants of their own. The matches are
    /// those of matches(), until the next search.
    const std::vector<SubstructureMatchPtr>& searchWithin(const corvane::Molecule& molecule,
                                                          const MoleculeInvariants* invariants,
                                                          const QueryPtr& query,
                                                          const AtomMapping& seed);

    /// The atom mapping of the embedding being built (what substructure constraints receive).
    const AtomMapping& atomMapping() const { return m_atomMapping; }
    const std::vector<SubstructureMatchPtr>& matches() const { return m_matches; }
    const AtomMapping& seedPairs() const { return m_seedPairs; }

private:
    struct SearchContext;

    /// `nested` for the search of a recursive constraint that another search tests.
    void run(const corvane::Molecule& molecule, const MoleculeInvariants* invariants,
             const QueryPtr& query, const AtomMapping& seed, bool nested);
    /// With `queryTablesKept`, only what depends on the seed and the search is made again.
    void prepare(const SearchContext& context, bool queryTablesKept);
    void startSection(const SearchContext& context);
    void extend(const SearchContext& context);
    void extendAlongEdge(const SearchContext& context, const QueryEdge& edge);
    /// Places the query vertex, tests the constraints its placement completes, extends when they
    /// hold, and takes the placement back.
    void placeAndExtend(const SearchContext& context, std::size_t queryVertex, std::size_t vertex,
                        const QueryEdge* edge, const MoleculeEdge* moleculeEdge,
                        std::uint32_t bondEntry);
    void pushBond(const QueryEdge& edge, const MoleculeEdge& moleculeEdge, std::uint32_t entry);
    void popBond();
    void recordMatch(const SearchContext& context);
    bool seedAllows(std::size_t queryVertex, std::size_t vertex) const;
    bool atomAccepted(const SearchContext& context, std::size_t queryVertex, std::size_t vertex);
    std::uint32_t usableDegree(const SearchContext& context, std::size_t vertex);
    std::uint32_t degreeOf(const SearchContext& context, std::size_t vertex) const;
    /// The atom's element type, 0 for an empty atom.
    corvane::ElementType elementAt(const SearchContext& context, std::size_t vertex) const;
    void prepareElementFilters(const SearchContext& context);
    /// False when the molecule has fewer atoms of some element than the query atoms that can
    /// only be that element.
    bool enoughAtomsOfEachElement(const SearchContext& context);

    AtomMapping m_atomMapping;
    std::vector<std::pair<QueryEdge, MoleculeEdge>> m_bondMapping;
    /// Per bond-mapping pair, in searches in invariants: the out-edge entry of its bond
    /// (MoleculeInvariants::entryIndex), SubstructureMatch::noImage for none.
    std::vector<std::uint32_t> m_bondEntries;
    AtomMapping m_seedPairs;
    std::int32_t m_queryAtomCount = 0;
    std::uint32_t m_queryBondCount = 0;
    std::vector<ContiguousSectionPtr> m_sections;
    std::int32_t m_sectionIndex = 0;
    /// One of m_sections (which keeps it alive), or null between searches.
    const ContiguousSection* m_currentSection = nullptr;
    std::uint64_t m_sectionPosition = 0;
    std::vector<SubstructureMatchPtr> m_matches;
    /// Emptied matches of earlier searches that nobody else held any more, filled again by later
    /// searches instead of new ones; one is taken only while this searcher alone holds it.
    std::vector<SubstructureMatchPtr> m_spareMatches;
    std::uint32_t m_maxMatches = defaultMaxMatches;
    std::uint8_t m_stopped = 0;
    std::uint8_t m_ignoreHydrogens = 0;

    // Look-up tables of the current search, kept between searches to reuse their storage.
    static constexpr std::size_t unplaced = nullVertex - 1;
    /// Per query vertex: its image, nullVertex when left out, unplaced when not yet placed.
    std::vector<std::size_t> m_imageOf;
    /// Per molecule vertex: 1 while it is an image (all 0 between searches).
    std::vector<unsigned char> m_isImage;
    /// Per query vertex: the molecule vertex of its first seed pair (nullVertex restricts
    /// nothing), unplaced when it has none.
    std::vector<std::size_t> m_seedOf;
    /// Per query vertex: 1 for a plain hydrogen that stands for a hydrogen of its neighbour's
    /// image while hydrogens are ignored, and the number of such neighbours it has.
    std::vector<std::uint8_t> m_hydrogenStandIn;
    std::vector<std::uint32_t> m_hydrogenStandInsAt;
    /// Per query vertex: distinct non-optional neighbours, a lower bound of its image's degree.
    std::vector<std::uint32_t> m_requiredDegree;
    /// Per molecule vertex: degree without hydrogen neighbours, valid where the stamp is the
    /// search's (used while hydrogens are ignored).
    std::vector<std::uint32_t> m_usableDegree;
    std::vector<std::uint32_t> m_usableDegreeStamp;
    /// Per query vertex, in searches in invariants: the range of m_filterElements that its
    /// image's element must be in (an element constraint that every match of the query atom
    /// needs); empty when there is none.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_elementFilters;
    std::vector<corvane::ElementType> m_filterElements;
    /// Scratch of the element-count check: (element, query atoms needing it).
    struct ElementNeed
    {
        corvane::ElementType element;
        std::uint32_t needed;
    };
    std::vector<ElementNeed> m_elementNeeds;
    /// Memo of query-atom tests (query vertex major, molecule vertex minor): 2 * stamp + result
    /// where the entry belongs to this search.
    std::vector<std::uint32_t> m_atomTests;
    bool m_memoEnabled = false;
    std::uint32_t m_searchStamp = 0;
    /// Set while a search runs; found set at the start of the next one after a constraint threw.
    bool m_searchRunning = false;
    /// Constraints tested as soon as their atoms are placed: per query vertex the range
    /// [offsets[v], offsets[v + 1]) of m_placedConstraintIndices names those that refer to it;
    /// per constraint, the number of its distinct atoms not yet placed.
    std::vector<SubstructureConstraint*> m_placedConstraints;
    std::vector<std::size_t> m_placedConstraintOffsets;
    std::vector<std::size_t> m_placedConstraintIndices;
    std::vector<std::uint32_t> m_unplacedAtomsOf;
    /// Scratch of the grouping: (query vertex, constraint index) pairs and fill positions.
    std::vector<std::pair<std::size_t, std::size_t>> m_placedConstraintIds;
    std::vector<std::size_t> m_placedConstraintFill;
    /// Constraints tested on complete mappings only, in list order.
    std::vector<SubstructureConstraint*> m_completeConstraints;
    /// What the query's tables above were made for, in a nested search: queries do not change
    /// while a search runs, so the nested searches of one enclosing search (generation) in the
    /// same query, molecule size and invariants keep them.
    const SubstructureSearchQuery* m_preparedQuery = nullptr;
    const MoleculeInvariants* m_preparedInvariants = nullptr;
    std::size_t m_preparedMoleculeCount = 0;
    std::uint64_t m_preparedGeneration = 0;
    std::uint8_t m_preparedIgnoreHydrogens = 0;
};
