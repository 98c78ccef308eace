/*
 * Finds the places where a query graph fits into a molecule graph by backtracking, and returns
 * them as lists of query and molecule atom and bond pairs. run resets the searcher, prepare fills
 * lookup tables, and startSection, extend, extendAlongEdge and placeAndExtend then call one
 * another recursively, one query bond at a time, until recordMatch stores a complete mapping. The
 * mapping, image marks, section position and counters are shared members, so a step that changes
 * them has to restore them before it returns. Given invariants, the search takes elements, degrees
 * and bonds from them rather than from the molecule.
 */
#include "query/SubstructureSearcher.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MolecularFragment.h"
#include "chemistry/MoleculeGraph.h"
#include "query/CombinedAtomConstraints.h"
#include "query/MoleculeInvariants.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>
#include <type_traits>

using corvane::Molecule;

static_assert(std::is_same_v<QueryGraph::edge_descriptor, Molecule::Edge>,
              "query and molecule graphs share the edge descriptor type");

namespace {

/// Largest query-atom memo (entries); larger searches test atoms without it.
constexpr std::size_t maxMemoEntries = std::size_t{1} << 24;

/// The searches running on this thread that no other search runs (top-level), and a count that
/// moves when one starts or ends: what nested searches keep of their queries is valid while it
/// stands still.
thread_local int topLevelSearchesRunning = 0;
thread_local std::uint64_t topLevelSearchGeneration = 0;

// Marks a search as top-level for the lifetime of the object. The generation moves at both ends,
// so a value noted during one search differs from the value during the next: starting from 0, the
// first search runs at 1 and leaves 2, and the second runs at 3. The counters are thread-local, so
// the object has to end on the thread that made it.
class TopLevelSearch
{
public:
    TopLevelSearch()
    {
        ++topLevelSearchGeneration;
        ++topLevelSearchesRunning;
    }
    ~TopLevelSearch()
    {
        --topLevelSearchesRunning;
        ++topLevelSearchGeneration;
    }
    // A copy would lower the running count in its destructor without having raised it.
    TopLevelSearch(const TopLevelSearch&) = delete;
    TopLevelSearch& operator=(const TopLevelSearch&) = delete;
};

/// Most emptied matches a searcher keeps for later searches.
constexpr std::size_t maxSpareMatches = 256;

// What elementAt returns for a molecule vertex that holds no atom.
constexpr auto noElement = static_cast<corvane::ElementType>(0);

/// The element list that every match of the query atom needs: that of an element constraint in
/// a list joined by AND only. Null when there is none.
const std::vector<corvane::ElementType>* requiredElements(const QueryAtom& queryAtom)
{
    // With an OR in the list an atom can match without meeting the element constraint, so the
    // elements could not be used to turn atoms away.
    const auto& operators = queryAtom.logicCombination().operators();
    if (std::find(operators.begin(), operators.end(), chemistry::Or) != operators.end())
        return nullptr;
    for (const auto& constraint : queryAtom.constraints()) {
        // The class test is what makes the unchecked cast below valid.
        if (!constraint || !isOfFinalClass<ElementTypeConstraint>(*constraint))
            continue;
        const auto& element = static_cast<const ElementTypeConstraint&>(*constraint);
        const auto& types = element.elementTypes();
        // Isotopes read as hydrogen would need the atom's own type mapped first.
        const bool mapsIsotopes =
            element.hydrogenIsotopesAsHydrogen() &&
            std::find(types.begin(), types.end(), corvane::Hydrogen) != types.end();
        // The first constraint that qualifies is enough: its list serves as an early filter, and
        // atoms that pass it still go through the full test in atomAccepted. The returned pointer
        // refers into the constraint and lasts no longer than that does.
        if (element.matchMode() == 0 && !types.empty() && !mapsIsotopes)
            return &types;
    }
    return nullptr;
}

/// A query atom that is a hydrogen and nothing else (such as the hydrogen that a chiral "[C@H]"
/// makes explicit).
bool isPlainHydrogen(const QueryAtom& queryAtom)
{
    const auto& constraints = queryAtom.constraints();
    // A second constraint of whatever kind could ask for more than a hydrogen, so the list must
    // hold exactly one.
    if (constraints.size() != 1 || !constraints.front() ||
        !isOfFinalClass<ElementTypeConstraint>(*constraints.front()))
        return false;
    const auto& element = static_cast<const ElementTypeConstraint&>(*constraints.front());
    return element.matchMode() == 0 &&
           element.elementTypes() == std::vector<corvane::ElementType>{corvane::Hydrogen};
}

} // namespace

// Matches

SubstructureMatch::SubstructureMatch(const SubstructureMatch& other)
    : m_atomPairs(other.atomPairs()), m_bondPairs(other.bondPairs())
{
}

// The copied pairs count as complete, so the match is marked as set. Left as due, a later read
// would overwrite the copied atoms and bonds with those named by this match's old images.
SubstructureMatch& SubstructureMatch::operator=(const SubstructureMatch& other)
{
    if (this != &other) {
        m_atomPairs = other.atomPairs();
        m_bondPairs = other.bondPairs();
        m_objects.reset();
        m_moleculeSide.store(moleculeSideSet, std::memory_order_release);
    }
    return *this;
}

SubstructureMatch::~SubstructureMatch() = default;

void SubstructureMatch::addAtomPair(const boost::shared_ptr<QueryAtom>& queryAtom,
                                    const corvane::AtomPtr& atom)
{
    // A pending fill has to run before a pair is appended. fillMoleculeSideFromObjects walks all
    // pairs and reads the image at the same index, and the new pair has no image entry.
    fillMoleculeSide();
    m_atomPairs.emplace_back(queryAtom, atom);
}

void SubstructureMatch::addBondPair(const boost::shared_ptr<QueryBond>& queryBond,
                                    const corvane::BondPtr& bond)
{
    // Same order as in addAtomPair: the bond images cover just the pairs that were there when they
    // were recorded.
    fillMoleculeSide();
    m_bondPairs.emplace_back(queryBond, bond);
}

void SubstructureMatch::releaseMoleculeSide()
{
    // While the fill is still due, the molecule pointers in the pairs are null and the shared
    // objects are all there is to let go. Otherwise the pointers are cleared one by one. The query
    // side is kept on purpose, so that a later search for the same query can reuse it through
    // setPair.
    if (m_moleculeSide.load(std::memory_order_relaxed) == moleculeSideDue) {
        m_objects.reset();
    } else {
        for (AtomPair& pair : m_atomPairs)
            pair.second.reset();
        for (BondPair& pair : m_bondPairs)
            pair.second.reset();
    }
    m_moleculeSide.store(moleculeSideSet, std::memory_order_relaxed);
}

void SubstructureMatch::setMoleculeSideFrom(std::shared_ptr<const MoleculeObjects> objects)
{
    m_objects = std::move(objects);
    // The release store comes last: a thread that sees the due state through the acquiring
    // exchange also sees the objects, images and pairs written before it.
    m_moleculeSide.store(moleculeSideDue, std::memory_order_release);
}

// Completes the pairs on first read, although the method is const. The state goes from due through
// being set to set, and the thread that wins the exchange does the work. If the state is already
// set, the exchange fails and the waiting loop ends at its first test.
void SubstructureMatch::fillMoleculeSideFromObjects() const
{
    std::uint8_t due = moleculeSideDue;
    if (!m_moleculeSide.compare_exchange_strong(due, moleculeSideBeingSet,
                                                std::memory_order_acquire)) {
        // Another thread sets it.
        while (m_moleculeSide.load(std::memory_order_acquire) != moleculeSideSet)
            std::this_thread::yield();
        return;
    }
    const MoleculeObjects& objects = *m_objects;
    for (std::size_t i = 0; i < m_atomPairs.size(); ++i) {
        const std::uint32_t image = m_atomImages[i];
        // An atom that was left out has no image and keeps its null pointer.
        if (image != noImage)
            m_atomPairs[i].second = objects.atoms[image];
    }
    for (std::size_t i = 0; i < m_bondPairs.size(); ++i) {
        const std::uint32_t image = m_bondImages[i];
        if (image != noImage)
            m_bondPairs[i].second = objects.bonds[image];
    }
    // Once the pairs hold their own pointers, the share of the invariants' objects is no longer
    // needed. It is dropped before the release store, which is the point from which waiting
    // threads read the pairs.
    m_objects.reset();
    m_moleculeSide.store(moleculeSideSet, std::memory_order_release);
}

namespace {

/// Sets entry `index` of a list being refilled in place (or appends it): a pointer that is
/// already there is left as it is, which saves moving its count.
template <class Pair>
void setPair(std::vector<Pair>& pairs, std::size_t index, const typename Pair::first_type& first,
             const typename Pair::second_type& second)
{
    // Callers count the index up from 0, so it is at most the size of the list. Equality means
    // that the reused entries are used up.
    if (index == pairs.size()) {
        pairs.emplace_back(first, second);
        return;
    }
    Pair& pair = pairs[index];
    if (pair.first != first)
        pair.first = first;
    if (pair.second != second)
        pair.second = second;
}

/// Starts fetching the reference count of an object made by make_shared, which sits just
/// before it.
inline void prefetchCountOf(const void* object)
{
    // Two pointers before the object is 16 bytes with 8-byte pointers, and the argument 1
    // announces a write. A prefetch is a hint that does not fault, so a different memory layout
    // costs speed but doesn't change the result.
    if (object)
        __builtin_prefetch(static_cast<const char*>(object) - 2 * sizeof(void*), 1);
}

} // namespace

// Cuts the lists down to the wanted length but does not lengthen them, because setPair appends
// what is lacking. With 6 pairs held and 4 wanted, 4 stay; with 2 held and 4 wanted, both stay and
// two are appended. The reserve keeps those appends from reallocating.
void SubstructureMatch::refill(std::size_t atomPairs, std::size_t bondPairs)
{
    m_atomPairs.resize(std::min(m_atomPairs.size(), atomPairs));
    m_bondPairs.resize(std::min(m_bondPairs.size(), bondPairs));
    m_atomPairs.reserve(atomPairs);
    m_bondPairs.reserve(bondPairs);
}

void SubstructureMatch::reserve(std::size_t atomPairs, std::size_t bondPairs)
{
    m_atomPairs.reserve(atomPairs);
    m_bondPairs.reserve(bondPairs);
}

// Null pointers of atoms that were left out are kept, so entry i belongs to atom pair i.
// fragmentOfMatch, in contrast, drops them, since its lists stand for a part of the molecule.
std::vector<corvane::AtomPtr> matchedAtomsOf(const SubstructureMatch& match)
{
    std::vector<corvane::AtomPtr> atoms;
    atoms.reserve(match.atomPairs().size());
    for (const auto& pair : match.atomPairs())
        atoms.push_back(pair.second);
    return atoms;
}

boost::shared_ptr<corvane::MolecularFragment> fragmentOfMatch(const corvane::MoleculePtr& molecule,
                                                              const SubstructureMatch& match)
{
    std::vector<corvane::AtomPtr> atoms;
    for (const auto& pair : match.atomPairs()) {
        if (pair.second)
            atoms.push_back(pair.second);
    }
    std::vector<corvane::BondPtr> bonds;
    for (const auto& pair : match.bondPairs()) {
        if (pair.second)
            bonds.push_back(pair.second);
    }
    return boost::make_shared<corvane::MolecularFragment>(molecule, std::move(atoms),
                                                          std::move(bonds));
}

// Searcher

struct SubstructureSearcher::SearchContext
{
    const Molecule& molecule;
    const SubstructureSearchQuery& query;
    std::size_t moleculeVertexCount;
    std::size_t queryVertexCount;
    // Null when the search has to read the molecule itself. The functions below test this pointer
    // to choose between the two sources.
    const MoleculeInvariants* invariants;
};

SubstructureSearcher::SubstructureSearcher() = default;

// Inline: it is asked for every atom that a search looks at.
inline corvane::ElementType SubstructureSearcher::elementAt(const SearchContext& context,
                                                            std::size_t vertex) const
{
    if (context.invariants)
        return context.invariants->elementType(vertex);
    const auto& atom = corvane::graphVertex(context.molecule, vertex);
    return atom ? atom->elementType() : noElement;
}

inline std::uint32_t SubstructureSearcher::degreeOf(const SearchContext& context,
                                                    std::size_t vertex) const
{
    if (context.invariants)
        return context.invariants->degree(vertex);
    return static_cast<std::uint32_t>(corvane::vertexDegree(context.molecule, vertex));
}

void SubstructureSearcher::setMaxMatches(int limit)
{
    // The limit is compared for equality after a match has been added. A limit of 0 therefore
    // never stops the search, and -1 turns into 4294967295, which in effect is no limit.
    m_maxMatches = static_cast<std::uint32_t>(limit);
}

void SubstructureSearcher::setFlag(bool ignoreHydrogens)
{
    // Takes effect at the next run, which also hands the setting on to the recursive constraints
    // of the query.
    m_ignoreHydrogens = ignoreHydrogens ? 1 : 0;
}

std::vector<SubstructureMatchPtr> SubstructureSearcher::search(const Molecule& molecule,
                                                               const QueryPtr& query)
{
    return search(molecule, query, AtomMapping{});
}

std::vector<SubstructureMatchPtr> SubstructureSearcher::search(const Molecule& molecule,
                                                               const QueryPtr& query,
                                                               const AtomMapping& seed)
{
    // Invariants kept with the molecule serve every later search until it changes; this search
    // holds its share of them until it returns.
    const auto invariants = MoleculeInvariants::of(molecule);
    run(molecule, invariants.get(), query, seed, false);
    // The list is copied but the matches in it are shared. While the caller holds them their use
    // count stays above 1, so the next run does not empty them for reuse.
    return m_matches;
}

std::vector<SubstructureMatchPtr> SubstructureSearcher::search(const Molecule& molecule,
                                                               const MoleculeInvariants& invariants,
                                                               const QueryPtr& query,
                                                               const AtomMapping& seed)
{
    // Values of another molecule or of an earlier state may name bonds it no longer has: the
    // search then reads the atom and bond objects themselves.
    run(molecule, invariants.describes(molecule) ? &invariants : nullptr, query, seed, false);
    return m_matches;
}

std::vector<SubstructureMatchPtr> SubstructureSearcher::search(const Molecule& molecule,
                                                               const MoleculeInvariants& invariants,
                                                               const QueryPtr& query)
{
    return search(molecule, invariants, query, AtomMapping{});
}

// Nested form for searches made inside another one: it starts no top-level search, so query tables
// can be kept between calls. The returned reference is to the searcher's own list, which the next
// run on this searcher clears.
const std::vector<SubstructureMatchPtr>&
SubstructureSearcher::searchWithin(const Molecule& molecule, const MoleculeInvariants* invariants,
                                   const QueryPtr& query, const AtomMapping& seed)
{
    run(molecule, invariants, query, seed, true);
    return m_matches;
}

// Resets the state, decides whether the tables of the previous run still hold, and starts the
// recursion at the first section. Results are left in m_matches.
void SubstructureSearcher::run(const Molecule& molecule, const MoleculeInvariants* invariants,
                               const QueryPtr& query, const AtomMapping& seed, bool nested)
{
    // Held in an optional so that it covers the whole function for a top-level run and is ended by
    // an early return or an exception as well.
    std::optional<TopLevelSearch> topLevel;
    if (!nested)
        topLevel.emplace();
    m_atomMapping.clear();
    m_bondMapping.clear();
    m_bondEntries.clear();
    m_currentSection = nullptr;
    m_sectionPosition = 0;
    // The last search's matches that only this searcher still holds are emptied for reuse.
    for (SubstructureMatchPtr& match : m_matches) {
        if (m_spareMatches.size() == maxSpareMatches)
            break;
        // A use count of 1 means that the list entry is the last holder, so emptying the match
        // can't be seen by a caller.
        if (match.use_count() == 1) {
            match->releaseMoleculeSide();
            m_spareMatches.push_back(std::move(match));
        }
    }
    m_matches.clear();
    m_stopped = 0;
    // The seed may be the member itself, and then it is already in place.
    if (&seed != &m_seedPairs)
        m_seedPairs = seed;
    // A null query gives an empty result, since the old matches have been cleared by now.
    if (!query)
        return;

    const std::size_t moleculeVertexCount = corvane::vertexCount(molecule);
    const bool inTopLevelSearch = nested && topLevelSearchesRunning > 0;
    // The tables depend on the query, its generation, the invariants, the molecule's size and the
    // hydrogen setting, so all must be unchanged. The generation guards against a query that was
    // altered, or another one at the same address. m_searchRunning is still set if the last run
    // ended by an exception; the counts of unplaced atoms may then be off and have to be rebuilt.
    const bool queryTablesKept =
        inTopLevelSearch && !m_searchRunning && m_preparedQuery == query.get() &&
        m_preparedGeneration == topLevelSearchGeneration && m_preparedInvariants == invariants &&
        m_preparedMoleculeCount == moleculeVertexCount &&
        m_preparedIgnoreHydrogens == m_ignoreHydrogens;
    // The key is stored before prepare runs. A run that turns back earlier does so because of the
    // query and the molecule size, which belong to the key, so a later run with an equal key turns
    // back at the same place and does not use tables that were not filled.
    if (inTopLevelSearch) {
        m_preparedQuery = query.get();
        m_preparedGeneration = topLevelSearchGeneration;
        m_preparedInvariants = invariants;
        m_preparedMoleculeCount = moleculeVertexCount;
        m_preparedIgnoreHydrogens = m_ignoreHydrogens;
    } else {
        // Outside a top-level search nothing vouches for the query staying unchanged, so the next
        // run must not find a matching key.
        m_preparedQuery = nullptr;
    }

    // Nested searches ignore hydrogens exactly when this one does.
    const QueryGraph& queryGraph = query->graph();
    for (const std::size_t vertex : corvane::vertexRange(queryGraph)) {
        if (queryTablesKept)
            break;
        const auto& queryAtom = queryGraph[vertex];
        if (!queryAtom)
            continue;
        for (const auto& constraint : queryAtom->constraints()) {
            // The option is stored in the constraint object, which copies of the query share. It
            // is therefore written again by each run that rebuilds the tables.
            if (constraint && isOfFinalClass<RecursiveAtomConstraint>(*constraint))
                static_cast<RecursiveAtomConstraint&>(*constraint)
                    .setMatchOption(m_ignoreHydrogens != 0);
        }
    }

    m_queryAtomCount = static_cast<std::int32_t>(corvane::vertexCount(queryGraph));
    m_queryBondCount = static_cast<std::uint32_t>(corvane::edgeCount(queryGraph));
    if (m_queryAtomCount > 0 && static_cast<std::size_t>(m_queryAtomCount) <= moleculeVertexCount) {
        // Searches of one query keep its sections (no reference counting per search).
        const auto& sections = query->cachedSections();
        if (m_sections != sections)
            m_sections = sections;
        if (!m_sections.empty()) {
            const SearchContext context{molecule, *query, moleculeVertexCount,
                                        static_cast<std::size_t>(m_queryAtomCount), invariants};
            prepare(context, queryTablesKept);
            // Counting elements pays off only on flat invariants, and not for an anchored search,
            // which looks at a few atoms only.
            const std::size_t start = m_sections.front()->startAtom();
            // The search is anchored when a seed gives the first section's start atom a real
            // molecule vertex. A seed of nullVertex doesn't count, as it restricts nothing.
            const bool anchored = start < m_seedOf.size() && m_seedOf[start] != unplaced &&
                                  m_seedOf[start] != nullVertex;
            if (!invariants || anchored || enoughAtomsOfEachElement(context)) {
                // Stays true if an exception leaves startSection. That is how the next run learns
                // that the image marks and counters were not restored.
                m_searchRunning = true;
                m_sectionIndex = 0;
                m_currentSection = m_sections.front().get();
                startSection(context);
                m_searchRunning = false;
            }
        }
    }
}

// Works in two parts. State that belongs to one search, such as images, seeds and the stamp, is
// set on each call; the tables after the early return depend on the query and on the values in the
// key, and are skipped when run found them still valid.
void SubstructureSearcher::prepare(const SearchContext& context, bool queryTablesKept)
{
    const std::size_t queryCount = context.queryVertexCount;
    const std::size_t moleculeCount = context.moleculeVertexCount;
    const QueryGraph& queryGraph = context.query.graph();

    m_atomMapping.reserve(queryCount);
    m_bondMapping.reserve(m_queryBondCount);
    m_bondEntries.reserve(m_queryBondCount);
    // Two special values are in use: unplaced for a query atom not yet reached, and nullVertex for
    // one deliberately left without an image.
    m_imageOf.assign(queryCount, unplaced);
    if (m_searchRunning) {
        // The previous search ended by an exception and left images marked.
        std::fill(m_isImage.begin(), m_isImage.end(), 0);
        m_searchRunning = false;
    }
    // Grows but does not shrink. The marks need no clearing between searches, because
    // placeAndExtend takes back each mark it sets.
    if (m_isImage.size() < moleculeCount)
        m_isImage.resize(moleculeCount, 0);

    m_seedOf.assign(queryCount, unplaced);
    // The first seed for a query atom wins: of the pairs (2, 7) and (2, 9), atom 2 keeps 7. Pairs
    // that name no query atom are ignored.
    for (const auto& [queryVertex, vertex] : m_seedPairs) {
        if (queryVertex < queryCount && m_seedOf[queryVertex] == unplaced)
            m_seedOf[queryVertex] = vertex;
    }

    // Stamps identify this search's entries in the molecule-sized caches.
    if (m_searchStamp >= std::numeric_limits<std::uint32_t>::max() / 2 - 1) {
        // Memo entries hold the stamp shifted left by one bit, so it has to fit in 31 bits. The
        // limit is 4294967295 / 2 - 1 = 2147483646. On reaching it, the caches are zeroed and
        // counting starts over, as old entries could otherwise be taken for new ones.
        std::fill(m_atomTests.begin(), m_atomTests.end(), 0);
        std::fill(m_usableDegreeStamp.begin(), m_usableDegreeStamp.end(), 0);
        m_searchStamp = 0;
    }
    // The stamp in use is at least 1, so zero-filled cache entries are never taken for current
    // ones.
    ++m_searchStamp;
    // The stamp had to move before this return, because a nested search with kept tables may be
    // looking at another molecule, and old test results must not carry over.
    if (queryTablesKept)
        return;

    // With hydrogens ignored, the plain hydrogen ligand of a stereo centre is left without an
    // image and needs a hydrogen on the centre's image instead.
    m_hydrogenStandIn.assign(queryCount, 0);
    // Number of such hydrogens at each centre, which extendAlongEdge compares with the hydrogens
    // that the centre's image has.
    m_hydrogenStandInsAt.assign(queryCount, 0);
    if (m_ignoreHydrogens) {
        for (const auto& constraint : context.query.substructureConstraints()) {
            if (!constraint || !isOfFinalClass<TetrahedralStereoConstraint>(*constraint))
                continue;
            const std::vector<QueryAtomId> ids = constraint->atomIds();
            // The first id is taken as the centre and the others as its ligands. An empty list
            // does not enter the loop, so ids[0] is not read then.
            for (std::size_t i = 1; i < ids.size(); ++i) {
                const auto vertex = static_cast<std::size_t>(ids[i]);
                const auto centre = static_cast<std::size_t>(ids[0]);
                // The last test keeps a hydrogen named by two stereo constraints from being
                // counted twice.
                if (vertex >= queryCount || centre >= queryCount || m_hydrogenStandIn[vertex])
                    continue;
                const auto& queryAtom = queryGraph[vertex];
                const auto neighbours = corvane::adjacentVertexRange(queryGraph, vertex);
                // The hydrogen must have the centre as its one neighbour. The distance is tested
                // before the iterator is read, so an atom without neighbours does no harm.
                if (!queryAtom || queryAtom->isOptional() || !isPlainHydrogen(*queryAtom) ||
                    std::distance(neighbours.begin(), neighbours.end()) != 1 ||
                    *neighbours.begin() != centre)
                    continue;
                m_hydrogenStandIn[vertex] = 1;
                ++m_hydrogenStandInsAt[centre];
            }
        }
    }
    m_requiredDegree.assign(queryCount, 0);
    for (std::size_t vertex = 0; vertex < queryCount; ++vertex) {
        std::uint32_t required = 0;
        const auto neighbours = corvane::adjacentVertexRange(queryGraph, vertex);
        for (auto it = neighbours.begin(); it != neighbours.end(); ++it) {
            const std::size_t neighbour = *it;
            // Self-loops and repeated neighbours are counted once at most, because the requirement
            // is about distinct atoms.
            if (neighbour == vertex || std::find(neighbours.begin(), it, neighbour) != it)
                continue;
            const auto& neighbourAtom = queryGraph[neighbour];
            if (!m_hydrogenStandIn[neighbour] && (!neighbourAtom || !neighbourAtom->isOptional()))
                ++required;
        }
        m_requiredDegree[vertex] = required;
    }

    if (m_ignoreHydrogens && m_usableDegree.size() < moleculeCount) {
        m_usableDegree.resize(moleculeCount, 0);
        m_usableDegreeStamp.resize(moleculeCount, 0);
    }
    // Without invariants the old filters stay as they are; atomAccepted does not read them in that
    // case.
    if (context.invariants)
        prepareElementFilters(context);
    const std::size_t memoEntries = queryCount * moleculeCount;
    // The division detects an overflow of the product. The cap of 2^24 is 16777216 entries, or 64
    // MiB at four bytes each: 50 query atoms against 300000 molecule atoms need 15000000 entries
    // and use the memo, while 60 need 18000000 and do without.
    m_memoEnabled = moleculeCount != 0 && memoEntries / moleculeCount == queryCount &&
                    memoEntries <= maxMemoEntries;
    if (m_memoEnabled && m_atomTests.size() < memoEntries)
        m_atomTests.resize(memoEntries, 0);

    // Constraints that read only their own atoms are tested once those are placed; ids that
    // name no query atom can never be placed, so such constraints wait for a complete mapping.
    m_placedConstraints.clear();
    m_completeConstraints.clear();
    m_unplacedAtomsOf.clear();
    m_placedConstraintIds.clear();
    for (const auto& constraint : context.query.substructureConstraints()) {
        if (!constraint)
            continue;
        std::vector<QueryAtomId> ids = constraint->atomIds();
        // Sorting puts the largest id last for the range test below, and removing repeats makes
        // the list size the number of distinct atoms to wait for.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        const bool local = !constraint->readsWholeMapping() && !ids.empty() &&
                           ids.back() < static_cast<QueryAtomId>(queryCount);
        if (!local) {
            m_completeConstraints.push_back(constraint.get());
            continue;
        }
        // Plain pointers suffice here, since the query owns the constraints and has to outlive the
        // search.
        m_placedConstraints.push_back(constraint.get());
        m_unplacedAtomsOf.push_back(static_cast<std::uint32_t>(ids.size()));
        for (const QueryAtomId id : ids)
            m_placedConstraintIds.emplace_back(static_cast<std::size_t>(id),
                                               m_placedConstraints.size() - 1);
    }
    // Group the (vertex, constraint) pairs by vertex, constraints in list order.
    m_placedConstraintOffsets.assign(queryCount + 1, 0);
    m_placedConstraintIndices.resize(m_placedConstraintIds.size());
    if (m_placedConstraintIds.empty())
        return; // most queries: every vertex has an empty range
    // Counts are put one place to the right and then summed, which turns them into start
    // positions. For three atoms and the pairs (0,0), (2,0), (2,1) the counts 0, 1, 0, 2 become 0,
    // 1, 1, 3: atom 0 has entry 0, atom 1 none and atom 2 entries 1 and 2.
    for (const auto& entry : m_placedConstraintIds)
        ++m_placedConstraintOffsets[entry.first + 1];
    for (std::size_t vertex = 0; vertex < queryCount; ++vertex)
        m_placedConstraintOffsets[vertex + 1] += m_placedConstraintOffsets[vertex];
    std::vector<std::size_t>& fill = m_placedConstraintFill;
    // A working copy of the starts, advanced as entries are written, so that the offsets
    // themselves stay intact.
    fill.assign(m_placedConstraintOffsets.begin(), m_placedConstraintOffsets.end() - 1);
    for (const auto& [vertex, index] : m_placedConstraintIds)
        m_placedConstraintIndices[fill[vertex]++] = index;
}

// Puts the element lists of all query atoms into one flat list and gives each atom a range in it;
// an empty range means no filter. For a carbon, an unrestricted atom and a nitrogen-or-oxygen
// atom, the list is C, N, O and the ranges are (0,1), (0,0) and (1,3).
void SubstructureSearcher::prepareElementFilters(const SearchContext& context)
{
    const QueryGraph& queryGraph = context.query.graph();
    m_elementFilters.assign(context.queryVertexCount, {0, 0});
    m_filterElements.clear();
    for (std::size_t vertex = 0; vertex < context.queryVertexCount; ++vertex) {
        const auto& queryAtom = queryGraph[vertex];
        if (!queryAtom)
            continue;
        if (const auto* types = requiredElements(*queryAtom)) {
            const auto begin = static_cast<std::uint32_t>(m_filterElements.size());
            m_filterElements.insert(m_filterElements.end(), types->begin(), types->end());
            m_elementFilters[vertex] = {begin, static_cast<std::uint32_t>(m_filterElements.size())};
        }
    }
}

bool SubstructureSearcher::enoughAtomsOfEachElement(const SearchContext& context)
{
    const QueryGraph& queryGraph = context.query.graph();
    m_elementNeeds.clear();
    for (std::size_t vertex = 0; vertex < context.queryVertexCount; ++vertex) {
        const auto [begin, end] = m_elementFilters[vertex];
        const auto& queryAtom = queryGraph[vertex];
        // Atoms that accept several elements are left out, as no single count applies to them. A
        // null query atom has an empty range, so the first test fails it before it is
        // dereferenced.
        if (end - begin != 1 || queryAtom->isOptional() || m_hydrogenStandIn[vertex])
            continue;
        const corvane::ElementType element = m_filterElements[begin];
        auto need = std::find_if(m_elementNeeds.begin(), m_elementNeeds.end(),
                                 [element](const ElementNeed& n) { return n.element == element; });
        if (need == m_elementNeeds.end())
            m_elementNeeds.push_back({element, 1});
        else
            ++need->needed;
    }
    // Called for searches in invariants only, which count the atoms of each element.
    for (const ElementNeed& need : m_elementNeeds) {
        const bool ignored = m_ignoreHydrogens && need.element == corvane::Hydrogen;
        if (ignored || context.invariants->atomCountOf(need.element) < need.needed)
            return false;
    }
    return true;
}

inline bool SubstructureSearcher::seedAllows(std::size_t queryVertex, std::size_t vertex) const
{
    const std::size_t seeded = m_seedOf[queryVertex];
    // An atom without a seed, or with a seed of nullVertex, may go anywhere; otherwise just the
    // seeded vertex is allowed.
    return seeded == unplaced || seeded == nullVertex || seeded == vertex;
}

// Number of neighbours that could serve as images: all of them, or those that are not hydrogen
// when hydrogens are ignored.
inline std::uint32_t SubstructureSearcher::usableDegree(const SearchContext& context,
                                                        std::size_t vertex)
{
    if (!m_ignoreHydrogens)
        return degreeOf(context, vertex);
    if (context.invariants)
        return context.invariants->heavyDegree(vertex);
    // Computed at most once per search for a vertex. An entry with an older stamp may come from
    // another molecule and is worked out anew.
    if (m_usableDegreeStamp[vertex] != m_searchStamp) {
        std::uint32_t degree = 0;
        for (const std::size_t neighbour : corvane::adjacentVertexRange(context.molecule, vertex)) {
            if (elementAt(context, neighbour) != corvane::Hydrogen)
                ++degree;
        }
        m_usableDegree[vertex] = degree;
        m_usableDegreeStamp[vertex] = m_searchStamp;
    }
    return m_usableDegree[vertex];
}

// Inline, as the tests of every atom the search looks at go through it.
inline bool SubstructureSearcher::atomAccepted(const SearchContext& context,
                                               std::size_t queryVertex, std::size_t vertex)
{
    // Element filters are made for searches in invariants only, where the element is at hand.
    const auto [filterBegin, filterEnd] = context.invariants
                                              ? m_elementFilters[queryVertex]
                                              : std::pair<std::uint32_t, std::uint32_t>{};
    // The tests go from cheap to costly: element, degree, memo, then the full match. An empty
    // range skips the element test.
    if (filterBegin != filterEnd) {
        const corvane::ElementType element = elementAt(context, vertex);
        const auto first = m_filterElements.begin() + filterBegin;
        const auto last = m_filterElements.begin() + filterEnd;
        if (std::find(first, last, element) == last)
            return false;
    }
    // The full degree bounds the usable one, so the hydrogen count is looked at only when needed.
    const std::uint32_t required = m_requiredDegree[queryVertex];
    // If 3 neighbours are required and the atom has 4, two of them hydrogens, the full degree
    // passes, but with hydrogens ignored the usable degree of 2 refuses the atom.
    if (required != 0 &&
        (degreeOf(context, vertex) < required || usableDegree(context, vertex) < required))
        return false;
    std::uint32_t* memo = nullptr;
    if (m_memoEnabled) {
        // An entry holds the stamp in its upper 31 bits and the result in the lowest. In search 5
        // an accepted atom is stored as 11: 11 >> 1 gives 5 and 11 & 1 gives true. An entry of 8
        // or 9 belongs to search 4 and is ignored. The pointer stays usable through the full test
        // because m_atomTests is resized in prepare, not here.
        memo = &m_atomTests[queryVertex * context.moleculeVertexCount + vertex];
        if ((*memo >> 1) == m_searchStamp)
            return (*memo & 1) != 0;
    }
    const auto& queryAtom = corvane::graphVertex(context.query, queryVertex);
    // A vertex without a query atom accepts nothing.
    const bool accepted =
        queryAtom &&
        (context.invariants ? queryAtom->matches(vertex, context.molecule, *context.invariants)
                            : queryAtom->matches(vertex, context.molecule));
    if (memo)
        *memo = (m_searchStamp << 1) | (accepted ? 1 : 0);
    return accepted;
}

// The bond mapping and the list of entries must stay the same length, as recordMatch reads them by
// the same index. For that reason they are changed together here and in popBond.
inline void SubstructureSearcher::pushBond(const QueryEdge& edge, const MoleculeEdge& moleculeEdge,
                                           std::uint32_t entry)
{
    m_bondMapping.emplace_back(edge, moleculeEdge);
    m_bondEntries.push_back(entry);
}

inline void SubstructureSearcher::popBond()
{
    m_bondMapping.pop_back();
    m_bondEntries.pop_back();
}

// Places one query atom, goes on with the search, and then takes everything back. A null edge
// means the start of a section, where no bond leads to the atom. A vertex of nullVertex leaves the
// atom out, and a null moleculeEdge then records its bond as one without an image.
void SubstructureSearcher::placeAndExtend(const SearchContext& context, std::size_t queryVertex,
                                          std::size_t vertex, const QueryEdge* edge,
                                          const MoleculeEdge* moleculeEdge, std::uint32_t bondEntry)
{
    m_atomMapping.emplace_back(queryVertex, vertex);
    if (edge)
        pushBond(*edge, moleculeEdge ? *moleculeEdge : MoleculeEdge{}, bondEntry);
    m_imageOf[queryVertex] = vertex;
    // nullVertex is no index into the marks, and several query atoms may be left out at once.
    if (vertex != nullVertex)
        m_isImage[vertex] = 1;

    // Constraints whose last atom this placement is are tested now; the counts are always
    // updated for every constraint of the vertex so that taking the placement back restores them.
    const std::size_t first = m_placedConstraintOffsets[queryVertex];
    const std::size_t last = m_placedConstraintOffsets[queryVertex + 1];
    bool holds = true;
    for (std::size_t i = first; i < last; ++i) {
        const std::size_t index = m_placedConstraintIndices[i];
        // The decrement stands first in the condition so that it runs even after a constraint has
        // failed. Were it skipped, the loop below would raise counts that had not been lowered.
        if (--m_unplacedAtomsOf[index] == 0 && holds)
            holds = m_placedConstraints[index]->matches(m_atomMapping, context.molecule);
    }
    // When a constraint fails, the branch ends here, before any further atoms are tried.
    if (holds)
        extend(context);

    // Undoes the steps above. The counts, mark, image, bond and mapping entry must be as before,
    // since the caller goes straight on to its next candidate.
    for (std::size_t i = first; i < last; ++i)
        ++m_unplacedAtomsOf[m_placedConstraintIndices[i]];
    if (vertex != nullVertex)
        m_isImage[vertex] = 0;
    m_imageOf[queryVertex] = unplaced;
    if (edge)
        popBond();
    m_atomMapping.pop_back();
}

// Tries each allowed molecule atom as the image of the section's start atom. The position is set
// to 0 without being saved, so extend saves it before moving on to another section.
void SubstructureSearcher::startSection(const SearchContext& context)
{
    m_sectionPosition = 0;
    const std::size_t queryVertex = m_currentSection->startAtom();
    // A start atom that is out of range or already placed ends this branch without a match.
    if (queryVertex >= context.queryVertexCount || m_imageOf[queryVertex] != unplaced)
        return;
    const std::size_t seeded = m_seedOf[queryVertex];
    // A seed allows a single molecule vertex: only that one is tried.
    const bool restricted = seeded != unplaced && seeded != nullVertex;
    const std::size_t begin = restricted ? seeded : 0;
    // A seed beyond the molecule's last vertex gives an end below the beginning, so the loop does
    // not run and nothing is found.
    const std::size_t end = restricted ? std::min(seeded + 1, context.moleculeVertexCount)
                                       : context.moleculeVertexCount;
    for (std::size_t vertex = begin; vertex < end; ++vertex) {
        if (m_ignoreHydrogens && elementAt(context, vertex) == corvane::Hydrogen)
            continue;
        if (m_isImage[vertex])
            continue;
        if (!atomAccepted(context, queryVertex, vertex))
            continue;
        // No bond leads to a start atom, hence the null edges.
        placeAndExtend(context, queryVertex, vertex, nullptr, nullptr, SubstructureMatch::noImage);
        if (m_stopped)
            break;
    }
}

void SubstructureSearcher::extend(const SearchContext& context)
{
    // m_stopped is set once the match limit is reached. The calls still on the stack then unwind
    // and restore their state without adding matches.
    if (m_stopped)
        return;
    // Atoms and bonds that were left out have entries as well, so the two sizes reach the query's
    // counts exactly when all of it has been dealt with.
    if (m_atomMapping.size() == static_cast<std::size_t>(m_queryAtomCount) &&
        m_bondMapping.size() == m_queryBondCount) {
        for (SubstructureConstraint* constraint : m_completeConstraints) {
            if (!constraint->matches(m_atomMapping, context.molecule))
                return;
        }
        recordMatch(context);
        // Returning is what keeps the search going: the callers take back their last placement and
        // try the next candidate.
        return;
    }

    const auto& edges = m_currentSection->edges();
    // The section is used up but the query isn't complete, so the next section is started on top
    // of the current mapping. Index, section and position are restored afterwards, because the
    // callers go on with further candidates in this section.
    if (m_sectionPosition == edges.size()) {
        if (static_cast<std::size_t>(m_sectionIndex) + 1 < m_sections.size()) {
            const std::uint64_t position = m_sectionPosition;
            const ContiguousSection* section = m_currentSection;
            ++m_sectionIndex;
            m_currentSection = m_sections[static_cast<std::size_t>(m_sectionIndex)].get();
            startSection(context);
            --m_sectionIndex;
            m_currentSection = section;
            m_sectionPosition = position;
        }
        return;
    }

    const QueryEdge& edge = edges[m_sectionPosition];
    // Moved on before the call, since the recursion reads the position to find the following edge,
    // and moved back for the next candidate.
    ++m_sectionPosition;
    extendAlongEdge(context, edge);
    --m_sectionPosition;
}

// Handles one query bond according to which of its ends have images: one end left out, both
// placed, or one placed. In the last case the neighbours of the placed end's image are the
// candidates for the other end.
void SubstructureSearcher::extendAlongEdge(const SearchContext& context, const QueryEdge& edge)
{
    const QueryGraph& queryGraph = context.query.graph();
    const std::size_t source = boost::source(edge, queryGraph);
    const std::size_t target = boost::target(edge, queryGraph);
    const std::size_t sourceImage = m_imageOf[source];
    const std::size_t targetImage = m_imageOf[target];
    const auto& queryBond = queryGraph[edge];
    auto bondAccepted = [&](const MoleculeEdge& moleculeEdge) {
        // A null query bond accepts nothing, here as well as in the branches that use invariants.
        return queryBond && queryBond->matches(moleculeEdge, context.molecule);
    };

    // A bond to an optional atom that was left out has no image either.
    if (sourceImage == nullVertex || targetImage == nullVertex) {
        pushBond(edge, MoleculeEdge{}, SubstructureMatch::noImage);
        extend(context);
        popBond();
        return;
    }

    const bool sourcePlaced = sourceImage != unplaced;
    const bool targetPlaced = targetImage != unplaced;
    const MoleculeInvariants* invariants = context.invariants;
    // Both ends are already placed, as when a bond closes a ring. No atom is added; the molecule
    // must have a matching bond between the two images.
    if (sourcePlaced && targetPlaced) {
        if (invariants) {
            const auto* found = invariants->findOutEdge(sourceImage, targetImage);
            if (!found)
                return;
            const MoleculeEdge moleculeEdge(sourceImage, targetImage, found->edgeProperty);
            if (queryBond && queryBond->matches(moleculeEdge, context.molecule, found->bond)) {
                // The entry index is what later lets the match find the bond object among the
                // invariants' copies.
                pushBond(edge, moleculeEdge, invariants->entryIndex(*found));
                extend(context);
                popBond();
            }
            return;
        }
        const auto [moleculeEdge, found] =
            corvane::findEdge(context.molecule, sourceImage, targetImage);
        if (found && bondAccepted(moleculeEdge)) {
            // Without invariants recordMatch does not read the entries, so noImage merely keeps
            // the list in step with the mapping.
            pushBond(edge, moleculeEdge, SubstructureMatch::noImage);
            extend(context);
            popBond();
        }
        return;
    }
    // An edge can be followed only from a placed end. If neither end has an image, the branch
    // ends.
    if (!sourcePlaced && !targetPlaced)
        return;

    const std::size_t anchorImage = sourcePlaced ? sourceImage : targetImage;
    const std::size_t candidate = sourcePlaced ? target : source;
    auto candidateAllowed = [&](std::size_t vertex) {
        // Cheap tests come first. An atom that already serves as an image is refused, which keeps
        // two query atoms from sharing one molecule atom.
        if (m_ignoreHydrogens && elementAt(context, vertex) == corvane::Hydrogen)
            return false;
        return !m_isImage[vertex] && seedAllows(candidate, vertex) &&
               atomAccepted(context, candidate, vertex);
    };
    if (invariants) {
        // The out-edges in the graph's order, each with the edge findEdge gives for its ends.
        for (const auto& outEdge : invariants->outEdges(anchorImage)) {
            const std::size_t vertex = outEdge.neighbour;
            if (!candidateAllowed(vertex))
                continue;
            // The edge is built to run from the anchor's image to the candidate, whichever end of
            // the query bond is the placed one.
            const MoleculeEdge moleculeEdge(anchorImage, vertex, outEdge.edgeProperty);
            if (!queryBond || !queryBond->matches(moleculeEdge, context.molecule, outEdge.bond))
                continue;
            placeAndExtend(context, candidate, vertex, &edge, &moleculeEdge,
                           invariants->entryIndex(outEdge));
            if (m_stopped)
                break;
        }
    } else {
        const auto& moleculeGraph = corvane::graphOf(context.molecule);
        for (const auto& outEdge : corvane::outEdgeRange(context.molecule, anchorImage)) {
            const std::size_t vertex = boost::target(outEdge, moleculeGraph);
            if (!candidateAllowed(vertex))
                continue;
            const auto [moleculeEdge, found] =
                corvane::findEdge(context.molecule, anchorImage, vertex);
            if (!found || !bondAccepted(moleculeEdge))
                continue;
            placeAndExtend(context, candidate, vertex, &edge, &moleculeEdge,
                           SubstructureMatch::noImage);
            if (m_stopped)
                break;
        }
    }

    const auto& candidateAtom = queryGraph[candidate];
    const std::size_t anchor = sourcePlaced ? source : target;
    const bool hydrogenLeftOut =
        m_hydrogenStandIn[candidate] &&
        degreeOf(context, anchorImage) - usableDegree(context, anchorImage) >=
            m_hydrogenStandInsAt[anchor];
    // Leaving the atom out is tried in addition to the real candidates, so an optional atom can
    // yield matches both with and without an image. If the search has stopped meanwhile, extend
    // returns at once and nothing is added.
    if (candidateAtom && (candidateAtom->isOptional() || hydrogenLeftOut))
        placeAndExtend(context, candidate, nullVertex, &edge, nullptr, SubstructureMatch::noImage);
}

// Turns the current mapping into a stored match. The pairs follow the order in which atoms and
// bonds were placed, not the order of the query's vertices.
void SubstructureSearcher::recordMatch(const SearchContext& context)
{
    const QueryGraph& queryGraph = context.query.graph();
    const auto& moleculeGraph = corvane::graphOf(context.molecule);
    SubstructureMatchPtr match;
    // Takes spares from the end until one has no other holder. A shared one is released rather
    // than refilled, because its other holder would see the new content.
    while (!m_spareMatches.empty() && !match) {
        match = std::move(m_spareMatches.back());
        m_spareMatches.pop_back();
        // A copy of this searcher may share its spare matches: those are left to it.
        if (match.use_count() != 1)
            match.reset();
    }
    if (!match)
        match = boost::make_shared<SubstructureMatch>();
    // A spare match of an earlier search of this query mostly holds the same query atoms and
    // bonds in the same places already.
    match->refill(m_atomMapping.size(), m_bondMapping.size());
    // Named null pointers that setPair can take by reference for atoms and bonds without an image.
    static const corvane::AtomPtr noAtom;
    static const corvane::BondPtr noBond;
    std::size_t index = 0;
    if (context.invariants) {
        // The search read none of the atom and bond objects: the match takes them from the
        // invariants' copies when it is first read, and a match that is only counted moves
        // none of their counts.
        match->m_atomImages.resize(m_atomMapping.size());
        for (const auto& [queryVertex, vertex] : m_atomMapping) {
            match->m_atomImages[index] = vertex == nullVertex ? SubstructureMatch::noImage
                                                              : static_cast<std::uint32_t>(vertex);
            // The molecule pointer is stored as null for now; the image at the same index says
            // which object belongs there.
            setPair(match->m_atomPairs, index++, queryGraph[queryVertex], noAtom);
        }
        match->m_bondImages.assign(m_bondEntries.begin(), m_bondEntries.end());
        index = 0;
        for (const auto& pair : m_bondMapping)
            setPair(match->m_bondPairs, index++, queryGraph[pair.first], noBond);
        // Comes last because it marks the match as due, and from then on a read may use the images
        // and pairs written above.
        match->setMoleculeSideFrom(context.invariants->objects());
    } else {
        // Their fetches start together here, as each move of a count below waits for the one
        // before.
        for (const auto& pair : m_atomMapping) {
            if (pair.second != nullVertex)
                prefetchCountOf(moleculeGraph[pair.second].get());
        }
        for (const auto& pair : m_bondMapping) {
            // An edge without a property is the default one pushed for a bond that has no image,
            // and it must not be used to index the graph.
            if (pair.second.get_property() != nullptr)
                prefetchCountOf(moleculeGraph[pair.second].get());
        }
        for (const auto& [queryVertex, vertex] : m_atomMapping) {
            setPair(match->m_atomPairs, index++, queryGraph[queryVertex],
                    vertex == nullVertex ? noAtom : moleculeGraph[vertex]);
        }
        index = 0;
        for (const auto& [queryEdge, moleculeEdge] : m_bondMapping) {
            setPair(match->m_bondPairs, index++, queryGraph[queryEdge],
                    moleculeEdge.get_property() == nullptr ? noBond : moleculeGraph[moleculeEdge]);
        }
    }
    m_matches.push_back(std::move(match));
    // The size grows by one at a time, so the test for equality can't step over the limit.
    if (m_matches.size() == m_maxMatches)
        m_stopped = 1;
}
