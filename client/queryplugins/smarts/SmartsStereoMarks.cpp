/*
 * Turns the stereo constraints of a substructure query into marks for a SMARTS text: chirality
 * marks on atom entries, and slash or backslash marks on entries reached by a tree bond.
 * implicitHydrogenAtoms picks the hydrogens to fold into their centre's bracket. The two placing
 * functions need fragments whose entries already stand in written order, because an entry's index
 * serves as its place in the text. Folding and chirality marks start from the same filter, so they
 * agree on which constraints are kept. Constraints dropped for a stereo reason are reported to the
 * writer as codes.
 */
#include "smarts/SmartsExpressions.h"
#include "smarts/SmartsTraversal.h"

#include "query/CombinedAtomConstraints.h"
#include "query/StereoConstraints.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

using TetrahedralPtr = boost::shared_ptr<TetrahedralStereoConstraint>;
using DoubleBondPtr = boost::shared_ptr<DoubleBondStereoConstraint>;

// Stands for any ligand without an entry in the centre's fragment: a hydrogen count, a folded
// hydrogen or a lone pair. Real positions start at 0, so it cannot collide with one.
constexpr long implicitHydrogenPosition = -1;

/// The values of the equal-to hydrogen counts of the atom (combined constraints searched too);
/// `otherConditions` is set when a count has another condition.
std::vector<int> equalHydrogenCounts(const QueryAtom& atom, bool* otherConditions = nullptr)
{
    std::vector<int> values;
    for (const auto& count : findAtomConstraints<HydrogenCountConstraint>(atom)) {
        // Conditions other than equality have no single value to return, so they show up only
        // through the flag, and a caller that passes no pointer ignores them.
        if (const auto* equal =
                dynamic_cast<const Conditions::EqualTo<int>*>(count->condition().get()))
            values.push_back(equal->value());
        else if (otherConditions)
            *otherConditions = true;
    }
    return values;
}

/// A phosphorus, arsenic, sulfur or selenium: a centre of three neighbours whose lone pair is
/// its fourth ligand, written last (as readers of "[S@](=O)" take it).
bool isLonePairCentre(const QueryAtom& atom)
{
    // No equality count, or exactly one with the value 0, lets the atom pass. A stated hydrogen
    // would itself be the fourth ligand, leaving no place for the lone pair.
    if (!equalHydrogenCounts(atom).empty() && equalHydrogenCounts(atom) != std::vector<int>{0})
        return false;
    const auto elements = findAtomConstraints<ElementTypeConstraint>(atom);
    if (elements.size() != 1 || elements[0]->matchMode() == 1 ||
        elements[0]->elementTypes().size() != 1)
        return false;
    const int element = static_cast<int>(elements[0]->elementTypes()[0]);
    return element == 15 || element == 33 || element == 16 || element == 34;
}

// The flags say that at least one constraint was dropped for that reason, not how many were.
struct FilterResult
{
    std::vector<TetrahedralPtr> kept;
    bool hydrogenCountConflict = false; // filter 1
    bool tooManyNeighbours = false;     // filter 2
    bool tooFewNeighbours = false;      // filter 3
};

// Sorts the tetrahedral constraints into kept and dropped. The tests run in a fixed order and the
// first that fails sets the flag, so a constraint never counts under two reasons. Centres with
// fewer than three or more than four neighbours can pass here; placeChiralityMarks drops them once
// it has counted the written ligands.
FilterResult filterTetrahedralConstraints(const SubstructureSearchQuery& query)
{
    FilterResult result;
    const std::vector<TetrahedralPtr> constraints =
        findSubstructureConstraints<TetrahedralStereoConstraint>(query);
    if (constraints.empty())
        return result;
    const std::size_t count = corvane::vertexCount(query);
    HydrogenCountConstraint oneHydrogen(Conditions::makeEqualTo(1));
    oneHydrogen.setCountMode(HydrogenCountConstraint::Total);
    for (const TetrahedralPtr& constraint : constraints) {
        // A negative id becomes a huge value in this cast and is caught by the bound check that
        // follows.
        const std::size_t centre = static_cast<std::size_t>(constraint->atomId1());
        if (centre >= count || !corvane::graphVertex(query, centre)) {
            result.kept.push_back(constraint); // no entry: no mark is placed later
            continue;
        }
        const QueryAtom& atom = *corvane::graphVertex(query, centre);
        const std::vector<int> counts = equalHydrogenCounts(atom);
        const std::size_t degree = corvane::vertexDegree(query, centre);
        // Two or more hydrogens are identical ligands, so a count such as 2 leaves no handedness
        // to write. An atom without equality counts passes.
        if (std::any_of(counts.begin(), counts.end(), [](int v) { return v != 0 && v != 1; })) {
            result.hydrogenCountConflict = true;
            continue;
        }
        if (degree == 4) {
            const bool hydrogenNeighbour = !hydrogenNeighbourVertices(query, centre).empty();
            // With four neighbours, a count of 1 is acceptable when it describes a hydrogen that
            // is already one of the four. Without such a neighbour it would add a fifth ligand.
            if (std::any_of(counts.begin(), counts.end(), [hydrogenNeighbour](int v) {
                    return v != 0 && !(v == 1 && hydrogenNeighbour);
                })) {
                result.tooManyNeighbours = true;
                continue;
            }
        }
        // Three neighbours need a fourth ligand from elsewhere: a constraint identical to a total
        // hydrogen count of one, or the lone pair of a suitable element.
        if (degree == 3 && !findIdenticalAtomConstraint(atom.constraints(), oneHydrogen) &&
            !isLonePairCentre(atom)) {
            result.tooFewNeighbours = true;
            continue;
        }
        result.kept.push_back(constraint);
    }
    return result;
}

// The default values 0 and 0 look like the first entry of the first fragment, so `found` must be
// tested before the other fields are used.
struct EntryLocation
{
    std::size_t fragment = 0;
    std::size_t position = 0;
    bool found = false;
};

/// Where each vertex is written, made once per call so that every lookup is constant time.
class EntryLocations
{
public:
    EntryLocations(const std::vector<SmartsFragment>& fragments, std::size_t vertexCount)
        : m_locations(vertexCount)
    {
        for (std::size_t f = 0; f < fragments.size(); ++f)
            for (std::size_t i = 0; i < fragments[f].size(); ++i) {
                const std::size_t vertex = fragments[f][i].vertex;
                // The first entry of a vertex wins, and vertices outside the query are ignored.
                if (vertex < m_locations.size() && !m_locations[vertex].found)
                    m_locations[vertex] = {f, i, true};
            }
    }

    EntryLocation of(std::size_t vertex) const
    {
        return vertex < m_locations.size() ? m_locations[vertex] : EntryLocation{};
    }

    /// The vertex's position in fragment f; the implicit hydrogen's when it has no entry there.
    long positionIn(std::size_t f, std::size_t vertex) const
    {
        const EntryLocation location = of(vertex);
        return location.found && location.fragment == f ? static_cast<long>(location.position)
                                                        : implicitHydrogenPosition;
    }

private:
    std::vector<EntryLocation> m_locations;
};

/// The operator before each substructure constraint, as `SubstructureSearchQuery::operatorBefore`
/// gives it, for all of them in one pass.
class ConstraintOperators
{
public:
    // operators[n - 1] stands between constraints n - 1 and n. The first constraint has nothing
    // before it and counts as joined by a high-precedence "and". With three constraints and one
    // operator, the third has position 2 > 1 and gets no operator, so no mark is written for it.
    explicit ConstraintOperators(const SubstructureSearchQuery& query)
    {
        const auto& constraints = query.substructureConstraints();
        const auto& operators = query.logicCombination().operators();
        for (std::size_t position = 0; position < constraints.size(); ++position) {
            std::optional<chemistry::AndOrOperatorType> op;
            if (position == 0)
                op = chemistry::HighPrecedenceAnd;
            else if (position <= operators.size())
                op = operators[position - 1];
            m_operators.emplace(constraints[position].get(), op); // the first occurrence holds
        }
    }

    // Empty both for a constraint that the query does not hold and for one without an operator.
    std::optional<chemistry::AndOrOperatorType> before(const SubstructureConstraint* c) const
    {
        const auto found = m_operators.find(c);
        return found == m_operators.end() ? std::nullopt : found->second;
    }

private:
    std::unordered_map<const SubstructureConstraint*, std::optional<chemistry::AndOrOperatorType>>
        m_operators;
};

/// True when `order` (four positions) is an even permutation of `reference`, judged as the
/// constraint does: by whether the last three members of the order form one of the twelve
/// triples (x, y, z) with (w, x, y, z) an even permutation of the reference.
bool keepsConfiguration(const std::array<long, 4>& reference, const std::array<long, 4>& order)
{
    // next_permutation visits all 24 orders only when it starts from the sorted one.
    std::array<int, 4> permutation = {0, 1, 2, 3};
    do {
        // The parity of the number of inversions is the parity of the permutation. The `continue`
        // for odd ones still evaluates the loop condition, so the search moves on.
        int inversions = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                if (permutation[i] > permutation[j])
                    ++inversions;
        if (inversions % 2 != 0)
            continue;
        // order[0] need not be compared, since three distinct members fix the fourth. For the
        // reference {-1, 0, 2, 3}, the order {0, -1, 2, 3} needs the permutation {1, 0, 2, 3},
        // which has one inversion and is never tried, so the result is false.
        if (reference[permutation[1]] == order[1] && reference[permutation[2]] == order[2] &&
            reference[permutation[3]] == order[3])
            return true;
    } while (std::next_permutation(permutation.begin(), permutation.end()));
    return false;
}

} // namespace

// Returns the hydrogen vertices to be written as a count in the bracket of their chiral centre
// instead of as atoms. The filter's flags are ignored here, because placeChiralityMarks runs the
// same filter and records them.
std::set<std::size_t> implicitHydrogenAtoms(SmartsWriter&, const SubstructureSearchQuery& query)
{
    std::set<std::size_t> folded;
    for (const TetrahedralPtr& constraint : filterTetrahedralConstraints(query).kept) {
        const std::size_t centre = static_cast<std::size_t>(constraint->atomId1());
        // With three neighbours, a hydrogen ligand is already a count on the centre, so there is
        // no atom to fold.
        if (centre >= corvane::vertexCount(query) || !corvane::graphVertex(query, centre) ||
            corvane::vertexDegree(query, centre) != 4)
            continue;
        const QueryAtom& atom = *corvane::graphVertex(query, centre);
        bool otherConditions = false;
        const std::vector<int> counts = equalHydrogenCounts(atom, &otherConditions);
        // The folded hydrogen is written as a count of one, which would contradict a count of 0
        // and could change the meaning of a range. An atom without any count may fold.
        if (otherConditions ||
            std::any_of(counts.begin(), counts.end(), [](int v) { return v != 1; }))
            continue;
        // The last terminal hydrogen in the centre's bond order: the reader bonds the hydrogen
        // of "[C@@H]" last, so a centre that also has a written "[H]" folds the same hydrogen on
        // every write and keeps its mark.
        const std::vector<std::size_t> hydrogens = hydrogenNeighbourVertices(query, centre);
        for (auto hydrogen = hydrogens.rbegin(); hydrogen != hydrogens.rend(); ++hydrogen) {
            // A hydrogen with a second bond must stay an atom, or that bond would be lost from the
            // text.
            if (corvane::vertexDegree(query, *hydrogen) == 1 && folded.count(*hydrogen) == 0) {
                folded.insert(*hydrogen);
                break;
            }
        }
    }
    return folded;
}

// Appends a chirality mark to the entry of each writable centre. The constraint's handedness
// refers to its own order of ligands, while a SMARTS mark refers to the order in which the ligands
// are written. Both orders are expressed as positions in the fragment, and the value is swapped
// when they differ by an odd permutation. The ring closures of the entries must already be filled
// in.
void placeChiralityMarks(SmartsWriter& writer, const SubstructureSearchQuery& query,
                         std::vector<SmartsFragment>& fragments)
{
    const FilterResult filtered = filterTetrahedralConstraints(query);
    if (filtered.hydrogenCountConflict)
        writer.recordDroppedCode(ChiralityHydrogenCountConflict);
    if (filtered.tooManyNeighbours)
        writer.recordDroppedCode(TooManyChiralNeighbours);
    if (filtered.tooFewNeighbours)
        writer.recordDroppedCode(InsufficientChiralNeighbours);

    const ConstraintOperators operators(query);
    const EntryLocations locations(fragments, corvane::vertexCount(query));
    for (const TetrahedralPtr& constraint : filtered.kept) {
        // Without an operator the mark could not be joined to the atom's expression, so the
        // constraint is passed over without a code.
        const auto op = operators.before(constraint.get());
        if (!op)
            continue;
        const std::size_t centre = static_cast<std::size_t>(constraint->atomId1());
        const EntryLocation location = locations.of(centre);
        if (!location.found)
            continue;
        SmartsFragment& fragment = fragments[location.fragment];
        const auto positionIn = [&locations, &location](std::size_t vertex) {
            return locations.positionIn(location.fragment, vertex);
        };
        const std::size_t i = location.position;
        const SmartsAtomEntry& centreEntry = fragment[i];
        const std::array<std::size_t, 3> named = {static_cast<std::size_t>(constraint->atomId2()),
                                                  static_cast<std::size_t>(constraint->atomId3()),
                                                  static_cast<std::size_t>(constraint->atomId4())};

        std::vector<std::size_t> neighbours;
        for (const std::size_t n : corvane::adjacentVertexRange(query, centre))
            neighbours.push_back(n);
        // The viewpoint is the ligand that the constraint does not name. It keeps this value when
        // every neighbour is named, the fourth ligand then being a hydrogen count or a lone pair.
        long viewpoint = implicitHydrogenPosition;
        {
            // The largest value means "none found". Should several neighbours be unnamed, the
            // lowest vertex is taken, so the result does not depend on the order of the adjacency
            // list.
            std::size_t lowest = static_cast<std::size_t>(-1);
            for (const std::size_t n : neighbours)
                if (std::find(named.begin(), named.end(), n) == named.end())
                    lowest = std::min(lowest, n);
            if (lowest != static_cast<std::size_t>(-1))
                viewpoint = positionIn(lowest);
        }
        const std::array<long, 4> reference = {viewpoint, positionIn(named[0]),
                                               positionIn(named[1]), positionIn(named[2])};

        // Written order: tree parent, ring-closure partners, tree children.
        std::vector<long> parents;
        std::vector<long> children;
        std::vector<long> closures;
        // Closures keep the order of the entry's own list and are not sorted by partner, because a
        // reader meets the closures at the centre, not where the partner stands.
        for (const RingClosure& closure : centreEntry.ringClosures) {
            const std::size_t partner =
                closure.bond.source == centre ? closure.bond.target : closure.bond.source;
            const long position = positionIn(partner);
            if (position != implicitHydrogenPosition)
                closures.push_back(position);
        }
        // Ring-closure partners are neighbours too and would be counted twice without the check.
        // Of the rest, one written before the centre is its tree parent and the others are its
        // children.
        for (const std::size_t n : neighbours) {
            const long position = positionIn(n);
            if (position == implicitHydrogenPosition ||
                std::find(closures.begin(), closures.end(), position) != closures.end())
                continue;
            (position < static_cast<long>(i) ? parents : children).push_back(position);
        }
        std::sort(parents.begin(), parents.end());
        std::sort(children.begin(), children.end());
        std::vector<long> order = parents;
        order.insert(order.end(), closures.begin(), closures.end());
        order.insert(order.end(), children.begin(), children.end());

        bool implicitHydrogen = false;
        // The lone pair goes last, whereas a bracket hydrogen goes where the bracket is read:
        // straight after the parent, or first when the centre opens the fragment. In "N[C@H](C)O"
        // the centre is at 1 and its neighbours at 0, 2 and 3, giving {0, -1, 2, 3}; in
        // "[C@H](N)(C)O" the result is {-1, 1, 2, 3}.
        if (order.size() == 3 && corvane::graphVertex(query, centre) &&
            isLonePairCentre(*corvane::graphVertex(query, centre))) {
            order.push_back(implicitHydrogenPosition); // the lone pair
        } else if (order.size() == 3) {
            order.insert(order.begin() + (i != 0 ? 1 : 0), implicitHydrogenPosition);
            implicitHydrogen = true;
        }
        // Three ligands have been completed to four above, so fewer than four here means at most
        // two written neighbours.
        if (order.size() != 4) {
            writer.recordDroppedCode(order.size() < 4 ? InsufficientChiralNeighbours
                                                      : TooManyChiralNeighbours);
            continue;
        }
        // 3 - value exchanges 1 and 2; other values have no opposite and stay as they are. With
        // the reference {-1, 0, 2, 3} and the order {0, -1, 2, 3}, a stereo value of 1 is written
        // as 2.
        int value = constraint->stereoValue();
        if (!keepsConfiguration(reference, {order[0], order[1], order[2], order[3]}) &&
            (value == 1 || value == 2))
            value = 3 - value;
        // A centre with several constraints collects one mark for each that gets this far,
        // together with the operator that joins it.
        fragment[i].chiralityMarks.push_back(
            {static_cast<int>(*op), value, constraint->matchUnspecified(), implicitHydrogen});
    }
}

namespace {

// The pointer refers into the caller's fragments and is null when no tree bond matches. Adding or
// moving entries would invalidate it.
struct ReferenceEntry
{
    SmartsAtomEntry* entry = nullptr;
    bool reversed = false; ///< the bond is written from its second atom to its first
};

/// The entries by the tree bond that leads to them, made once per call.
class IncomingBondEntries
{
public:
    explicit IncomingBondEntries(std::vector<SmartsFragment>& fragments)
    {
        for (SmartsFragment& fragment : fragments)
            for (SmartsAtomEntry& entry : fragment)
                if (entry.incomingBond)
                    m_entries.emplace(key(entry.incomingBond->source, entry.incomingBond->target),
                                      &entry); // the first in text order holds
    }

    /// The entry whose incoming bond joins first and second; reversed when it is first's own.
    ReferenceEntry find(std::size_t first, std::size_t second) const
    {
        const auto found = m_entries.find(key(first, second));
        if (found == m_entries.end())
            return {};
        // An entry is written after the atom its incoming bond comes from. If that entry is
        // `first`, the text runs from `second` to `first`, against the reference direction.
        return {found->second, found->second->vertex == first};
    }

private:
    static std::pair<std::size_t, std::size_t> key(std::size_t u, std::size_t v)
    {
        // Ordering the pair gives both directions of a bond the same key.
        return {std::min(u, v), std::max(u, v)};
    }

    std::map<std::pair<std::size_t, std::size_t>, SmartsAtomEntry*> m_entries;
};

/// Appends the target's marks for relation t to the source's marks. A bond written against its
/// reference direction reads its mark the other way round.
void deriveDirectionMark(const ReferenceEntry& target, const ReferenceEntry& source, int t,
                         bool orUnspecified)
{
    const auto& marks = source.entry->directionMarks;
    // Two reversals cancel out, so the mark turns only when exactly one of the bonds is reversed.
    // An unmarked source never flips, which makes the first mark of a pair a slash for relations 0
    // and 1.
    const bool flip = !marks.empty() && (source.reversed != target.reversed);
    const bool back = std::any_of(marks.begin(), marks.end(),
                                  [](const BondDirectionMark& m) { return m.backslash; });
    const bool forward = std::any_of(marks.begin(), marks.end(),
                                     [](const BondDirectionMark& m) { return !m.backslash; });
    auto& out = target.entry->directionMarks;
    // Relation 1 repeats the source's direction and relation 0 takes the opposite. From a source
    // "/" with both bonds written in reference direction, relation 0 gives "\" and relation 1
    // gives "/"; if one bond is reversed, the results are exchanged. Relation 3 writes both
    // directions whatever the source holds.
    switch (t) {
    case 1:
        out.push_back({1, back != flip, orUnspecified});
        break;
    case 0:
        out.push_back({1, forward != flip, orUnspecified});
        break;
    case 3:
        out.push_back({1, false, orUnspecified});
        out.push_back({2, true, orUnspecified});
        break;
    default:
        break;
    }
}

} // namespace

// Writes each double-bond constraint as direction marks on its two reference bonds. Neighbouring
// double bonds can share such a bond, so a mark set for one constraint also binds the next. The
// constraints are therefore sorted first, shared bonds are counted, and each constraint then adds
// marks only to bonds that have none.
void placeDoubleBondMarks(SmartsWriter& writer, const SubstructureSearchQuery& query,
                          std::vector<SmartsFragment>& fragments)
{
    std::vector<DoubleBondPtr> constraints =
        findSubstructureConstraints<DoubleBondStereoConstraint>(query);
    const std::size_t count = corvane::vertexCount(query);

    const EntryLocations locations(fragments, count);
    auto entryKey = [&locations](const DoubleBondPtr& c) {
        const EntryLocation at = locations.of(static_cast<std::size_t>(c->atomId1()));
        // No entry first, then later fragments before earlier ones, then smaller positions.
        return std::make_tuple(at.found ? 1 : 0, at.found ? -static_cast<long>(at.fragment) : 0L,
                               at.found ? static_cast<long>(at.position) : 0L);
    };
    // Constraints with one definite relation come first, then those of value 3, and those that
    // also match unspecified stereo last, so that looser ones adapt to marks already placed.
    // Within the looser groups the comparison reports equality, and the stable sort keeps their
    // existing order.
    std::stable_sort(constraints.begin(), constraints.end(),
                     [&entryKey](const DoubleBondPtr& x, const DoubleBondPtr& y) {
                         if (x->matchUnspecified() != y->matchUnspecified())
                             return !x->matchUnspecified();
                         if (x->matchUnspecified())
                             return false;
                         const bool xEither = x->stereoValue() == 3;
                         const bool yEither = y->stereoValue() == 3;
                         if (xEither != yEither)
                             return !xEither;
                         if (xEither)
                             return false;
                         return entryKey(x) < entryKey(y);
                     });

    // Empty when an id lies outside the query or the two atoms are not bonded.
    auto referenceEdge = [&query,
                          count](std::size_t u,
                                 std::size_t v) -> std::optional<QueryGraph::edge_descriptor> {
        if (u >= count || v >= count)
            return std::nullopt;
        const auto [edge, found] = corvane::findEdge(query, u, v);
        if (!found)
            return std::nullopt;
        return edge;
    };

    // Counts how often a bond serves as reference for constraints that may need alternative marks.
    // Definite constraints are left out. In C=C-C=C with value 3 on both double bonds, the middle
    // bond counts 2 and is busy, while each outer reference bond counts 1.
    std::map<QueryGraph::edge_descriptor, int> usage;
    auto usageOf = [&usage](const QueryGraph::edge_descriptor& edge) {
        const auto found = usage.find(edge);
        return found == usage.end() ? 0 : found->second;
    };
    for (const DoubleBondPtr& c : constraints) {
        if (c->stereoValue() != 3 && !c->matchUnspecified())
            continue;
        const auto first = referenceEdge(c->atomId1(), c->atomId2());
        const auto second = referenceEdge(c->atomId3(), c->atomId4());
        if (first && second) {
            ++usage[*first];
            ++usage[*second];
        }
    }

    const ConstraintOperators operators(query);
    const IncomingBondEntries entries(fragments);
    for (const DoubleBondPtr& c : constraints) {
        const int v = c->stereoValue();
        const bool u = c->matchUnspecified();
        const std::size_t a = c->atomId1(), b = c->atomId2(), cc = c->atomId3(), d = c->atomId4();
        const auto first = referenceEdge(a, b);
        const auto second = referenceEdge(cc, d);
        // These constraints get neither marks nor a dropped code.
        if (v == 2 || !first || !second || !operators.before(c.get()))
            continue;
        const ReferenceEntry e1 = entries.find(a, b);
        const ReferenceEntry e2 = entries.find(cc, d);
        // A reference bond written as a ring closure, or to a folded hydrogen, has no entry
        // to carry a mark: the constraint is not written, and the report says so.
        if (!e1.entry || !e2.entry) {
            writer.recordDroppedCode(UnwritableDoubleBondStereo);
            continue;
        }
        // Both states are read before any mark is added, because deriveDirectionMark appends to
        // these same lists.
        const bool marked1 = !e1.entry->directionMarks.empty();
        const bool marked2 = !e2.entry->directionMarks.empty();
        // The relation for a shared bond: value 3 becomes 0, so that bond gets a single direction
        // and the alternatives stay on the other bond.
        const int z = v == 3 ? 0 : v;
        // Both bonds were fixed by earlier constraints, and another mark would change what those
        // express.
        if (marked1 && marked2) {
            writer.recordDroppedCode(UnwritableDoubleBondStereo);
        } else if (marked1) {
            // The existing mark is left alone and just the free bond is derived from it.
            deriveDirectionMark(e2, e1, v, u);
        } else if (marked2) {
            deriveDirectionMark(e1, e2, v, u);
        } else {
            const bool busy1 = usageOf(*first) > 1;
            const bool busy2 = usageOf(*second) > 1;
            // With both bonds shared, neither can hold the alternatives without affecting another
            // constraint.
            if (busy1 && busy2) {
                writer.recordDroppedCode(UnwritableDoubleBondStereo);
            } else if (!busy1 && !busy2) {
                // The order matters: the first call sees an unmarked source and sets the starting
                // mark, and the second derives from it. For relation 0 with both bonds in
                // reference direction, e1 gets "/" and e2 gets "\".
                deriveDirectionMark(e1, e2, v, u);
                deriveDirectionMark(e2, e1, v, u);
            } else if (busy1) {
                // The unshared bond is marked first and takes the full relation, including "or
                // unspecified". The shared one then gets one plain mark. For value 3 in reference
                // direction, e2 holds "/" and "\", and e1 gets a single "\".
                deriveDirectionMark(e2, e1, v, u);
                deriveDirectionMark(e1, e2, z, false);
            } else {
                // The mirror case, with the second bond shared: e1 takes the alternatives and e2
                // the plain mark.
                deriveDirectionMark(e1, e2, v, u);
                deriveDirectionMark(e2, e1, z, false);
            }
        }
    }
}
