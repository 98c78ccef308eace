/*
 * Checks shortest-path search on molecules, the lookup of a bond between two atoms, and the list
 * of bonds that link a fragment to its surroundings. The path search shares a state object with
 * its caller: seeded visited vertices and excluded edges go in, the best path comes out, and depth
 * and limit travel by reference. A small recursive search serves as the yardstick, and on random
 * graphs both must agree on the path itself, not just its length. The fragment cases compare
 * attachment records in order, then check that the kept list follows the fragment as it grows.
 */
#include "chemistry/Paths.h"

#include "TestMolecules.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MolecularFragment.h"
#include "chemistry/Molecule.h"

#include <gtest/gtest.h>

#include <random>

using namespace corvane;
using testmolecules::addChain;
using testmolecules::addRing;
using testmolecules::build;

namespace {

using Path = std::vector<std::size_t>;

/// The depth-first search the breadth-first one must agree with (recursive; small graphs only).
void referenceSearch(PathSearchState& state, std::size_t vertex, std::size_t target, int& depth,
                     int& limit, const Molecule& graph)
{
    // Within a call, depth is the length the path would have if the next step reached the target.
    // The bound is exclusive: with limit 2 the first call runs at depth 1, and the one below it
    // stops because 2 >= 2. It returns before changing any state, so there is nothing to undo.
    const int next = depth + 1;
    if (next >= limit)
        return;
    depth = next;
    state.visited.insert(vertex);
    state.currentPath.push_back(vertex);
    for (std::size_t neighbour : adjacentVertexRange(graph, vertex)) {
        // This comes before the target test, so a target that was seeded as visited cannot be
        // reached.
        if (state.visited.count(neighbour) > 0)
            continue;
        if (!state.excludedEdges.empty()) {
            // With parallel edges, only the one findEdge returns decides whether the step is
            // barred. Excluding another edge of the same pair has no effect here.
            const auto [edge, found] = findEdge(graph, vertex, neighbour);
            if (found && state.excludedEdges.count(edge) > 0)
                continue;
        }
        if (neighbour == target) {
            if (depth < limit) {
                // Lowering the limit makes later finds strictly shorter, so among equally short
                // paths the first one in neighbour order wins.
                limit = depth;
                state.bestPath = state.currentPath;
                state.bestPath.push_back(target);
            }
            // The remaining neighbours can be skipped, since any route through them is at least
            // one step longer.
            break;
        }
        referenceSearch(state, neighbour, target, depth, limit, graph);
    }
    // Undoes the three changes made on entry, so the caller's next neighbour starts from the same
    // state. It also erases a start vertex that the caller had seeded.
    state.visited.erase(vertex);
    state.currentPath.pop_back();
    --depth;
}

// When nothing is found, limit holds the value passed in and bestPath whatever the seed state
// held.
struct Outcome
{
    int limit;
    Path bestPath;
};

// Takes the state by value, so the caller's seeds survive. It also checks that the search hands
// back depth 0 and an empty current path, so the seed must come with an empty currentPath.
Outcome search(const Molecule& molecule, std::size_t start, std::size_t target,
               PathSearchState state = {}, int limit = noPathLimit)
{
    int depth = 0;
    enumeratePaths(state, start, target, depth, limit, molecule);
    EXPECT_EQ(depth, 0);
    EXPECT_TRUE(state.currentPath.empty());
    return {limit, state.bestPath};
}

// Drops the found flag, so the two atoms must be bonded for the result to mean anything.
PathSearchState::Edge edgeBetween(const Molecule& molecule, std::size_t u, std::size_t v)
{
    return findEdge(molecule, u, v).first;
}

} // namespace

TEST(ShortestPaths, LimitAndBestPath)
{
    // Benzene 0..5 with a branch 0-6-7 and an isolated atom 8.
    Molecule molecule;
    addRing(molecule, {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic);
    addChain(molecule, 2);
    // Atom 0 gets its branch bond after both ring bonds, so its neighbours come in the order 1, 5,
    // 6. The expected paths below depend on that.
    molecule.addBondOfType(0, 6, Bond::Single);
    molecule.addAtomFromText("O");

    PathSearchState blockedSide;
    blockedSide.visited = {1};
    PathSearchState bothSides;
    bothSides.visited = {1, 5};
    PathSearchState excludedLink;
    excludedLink.excludedEdges = {edgeBetween(molecule, 0, 6)};
    PathSearchState excludedRingBond;
    excludedRingBond.excludedEdges = {edgeBetween(molecule, 0, 1)};
    PathSearchState blockedTarget;
    blockedTarget.visited = {3};

    struct Case
    {
        const char* name;
        std::size_t start;
        std::size_t target;
        PathSearchState state;
        int limitIn;
        int limit;
        Path bestPath;
    };
    // Opposite ring atoms have two routes of 3 edges, and the neighbour order picks one: 0 to 3
    // goes through 1. Blocking 1 turns 0 to 2 into 0-5-4-3-2, 4 edges. Since the limit is
    // exclusive, a path of 2 edges needs a limit of 3. Equal ends count as no path, not as a path
    // of length 0.
    const std::vector<Case> cases = {
        {"adjacent", 0, 1, {}, noPathLimit, 1, {0, 1}},
        {"opposite follows the first out-edge", 0, 3, {}, noPathLimit, 3, {0, 1, 2, 3}},
        {"other direction", 3, 0, {}, noPathLimit, 3, {3, 2, 1, 0}},
        {"into the branch", 3, 7, {}, noPathLimit, 5, {3, 2, 1, 0, 6, 7}},
        {"seeded vertex forces the long way", 0, 2, blockedSide, noPathLimit, 4, {0, 5, 4, 3, 2}},
        {"seeded vertices cut every path", 0, 3, bothSides, noPathLimit, noPathLimit, {}},
        {"seeded target", 0, 3, blockedTarget, noPathLimit, noPathLimit, {}},
        {"excluded only link", 0, 7, excludedLink, noPathLimit, noPathLimit, {}},
        {"excluded ring bond", 0, 1, excludedRingBond, noPathLimit, 5, {0, 5, 4, 3, 2, 1}},
        {"limit 2 misses a path of 2", 0, 2, {}, 2, 2, {}},
        {"limit 3 finds a path of 2", 0, 2, {}, 3, 2, {0, 1, 2}},
        {"unreachable", 0, 8, {}, noPathLimit, noPathLimit, {}},
        {"same vertex", 4, 4, {}, noPathLimit, noPathLimit, {}},
        {"start out of range", 42, 0, {}, noPathLimit, noPathLimit, {}},
        {"target out of range", 0, 42, {}, noPathLimit, noPathLimit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathSearchState before = c.state;
        PathSearchState state = c.state;
        int depth = 0;
        int limit = c.limitIn;
        enumeratePaths(state, c.start, c.target, depth, limit, molecule);
        EXPECT_EQ(limit, c.limit);
        EXPECT_EQ(state.bestPath, c.bestPath);
        // Seeded vertices must still be there and those the search marked must be gone, so a
        // caller can reuse the state.
        EXPECT_EQ(state.visited, before.visited);
        EXPECT_EQ(depth, 0);
        const auto length =
            shortestPathLength(molecule, c.start, c.target, c.state.visited, c.state.excludedEdges);
        // shortestPathLength takes no limit, so the two rows with a narrowed limit match neither
        // branch and are not compared with it.
        if (c.limit == noPathLimit && c.limitIn == noPathLimit) {
            EXPECT_FALSE(length);
        } else if (c.limitIn == noPathLimit) {
            EXPECT_EQ(length, c.limit);
        }
    }
}

TEST(ShortestPaths, PrefixAndDepthCarryIntoTheResult)
{
    Molecule molecule;
    addChain(molecule, 4);
    PathSearchState state;
    // Atom 9 does not exist in this chain of 4. The prefix is carried along as given, and a depth
    // of 1 accounts for its step.
    state.currentPath = {9};
    int depth = 1;
    int limit = noPathLimit;
    enumeratePaths(state, 0, 3, depth, limit, molecule);
    // One step for the prefix plus three bonds.
    EXPECT_EQ(limit, 4);
    EXPECT_EQ(state.bestPath, (Path{9, 0, 1, 2, 3}));
    EXPECT_EQ(state.currentPath, (Path{9}));
    EXPECT_EQ(depth, 1);

    // A longer path found later does not replace a shorter best one.
    int tight = 2;
    // From depth 1 the same path would again end at 4, which is not below 2. The best path
    // therefore remains the one from the first call.
    enumeratePaths(state, 0, 3, depth, tight, molecule);
    EXPECT_EQ(tight, 2);
    EXPECT_EQ(state.bestPath, (Path{9, 0, 1, 2, 3}));
}

TEST(ShortestPaths, AgreesWithDepthFirstEnumerationOnRandomGraphs)
{
    // The fixed seed lets a failing trial number be reproduced with the same build.
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        // Between 2 and 9 atoms, because the reference tries paths one by one and its cost
        // explodes with size.
        const std::size_t atoms = 2 + random() % 8;
        Molecule molecule;
        for (std::size_t index = 0; index < atoms; ++index)
            molecule.addAtomFromText("C");
        const std::size_t bonds = random() % (2 * atoms + 1);
        for (std::size_t index = 0; index < bonds; ++index) // parallel edges and loops allowed
            molecule.addBondOfType(random() % atoms, random() % atoms, Bond::Single);

        PathSearchState state;
        const std::size_t start = random() % atoms;
        const std::size_t target = random() % atoms;
        // Equal ends are left to the table above, so somewhat fewer than 400 graphs are compared.
        if (start == target)
            continue;
        for (std::size_t vertex = 0; vertex < atoms; ++vertex)
            if (random() % 6 == 0)
                state.visited.insert(vertex);
        for (const auto& edge : edgeRange(molecule))
            if (random() % 5 == 0)
                state.excludedEdges.insert(edge);
        // The reference does not check whether its start is seeded and erases it on the way out,
        // so a seeded start would be no fair comparison.
        state.visited.erase(start);
        // About one trial in four uses a tight limit from 0 to 4. With 0 or 1 neither search may
        // find anything.
        const int limitIn = random() % 4 == 0 ? static_cast<int>(random() % 5) : noPathLimit;

        PathSearchState expectedState = state;
        int expectedDepth = 0;
        int expectedLimit = limitIn;
        referenceSearch(expectedState, start, target, expectedDepth, expectedLimit, molecule);

        const Outcome outcome = search(molecule, start, target, state, limitIn);
        EXPECT_EQ(outcome.limit, expectedLimit);
        // Comparing whole paths also pins the choice among equally short ones, so a change in the
        // order of visiting neighbours would show here.
        EXPECT_EQ(outcome.bestPath, expectedState.bestPath);
    }
}

TEST(ShortestPaths, LargeGraphsNeedNoRecursion)
{
    Molecule chain;
    // A recursive search would go nearly 20000 calls deep on this chain and could exhaust the
    // stack.
    addChain(chain, 20000);
    EXPECT_EQ(search(chain, 0, 19999).limit, 19999);
    EXPECT_EQ(shortestPathLength(chain, 19999, 0), 19999);

    // No path in a large ring system: the search must not enumerate its paths.
    const auto sheet = testmolecules::brickWall(30, 30);
    // The wall is expected to use indices 0 to 899, so this unbonded carbon is 900 and cannot be
    // reached. Trying all simple paths through the rings before giving up would not finish in
    // reasonable time.
    sheet->addAtomFromText("C");
    EXPECT_EQ(search(*sheet, 0, 900).limit, noPathLimit);
    EXPECT_EQ(search(*sheet, 0, 899).limit, 29 + 29);
}

TEST(BondBetween, FindsTheFirstEdgeBetweenTwoAtoms)
{
    // Carbon and oxygen get two parallel bonds, first a double one stored 0-1, then a single one
    // stored 1-0. The double bond must be found from either side, even though the single one
    // starts at oxygen.
    const auto molecule = build({"C", "O", "N"}, {{0, 1, 2}, {1, 0, 1}, {1, 2, 1}});
    const auto other = build({"C", "O"}, {{0, 1}});
    const AtomPtr carbon = graphVertex(*molecule, 0);
    const AtomPtr oxygen = graphVertex(*molecule, 1);
    const AtomPtr nitrogen = graphVertex(*molecule, 2);
    ASSERT_TRUE(molecule->bondBetween(carbon, oxygen));
    EXPECT_EQ(molecule->bondBetween(carbon, oxygen)->type(), Bond::Double);
    EXPECT_EQ(molecule->bondBetween(oxygen, carbon), molecule->bondBetween(carbon, oxygen));
    EXPECT_EQ(molecule->bondBetween(nitrogen, oxygen)->type(), Bond::Single);
    EXPECT_FALSE(molecule->bondBetween(carbon, nitrogen));
    EXPECT_FALSE(molecule->bondBetween(carbon, carbon));
    // The foreign oxygen also sits at index 1, so a match by position instead of identity would
    // wrongly find a bond.
    EXPECT_FALSE(molecule->bondBetween(carbon, graphVertex(*other, 1)));
    EXPECT_FALSE(molecule->bondBetween(AtomPtr(), oxygen));
}

TEST(AttachmentBonds, RecordsOfFragmentBoundaries)
{
    // Benzene 0..5 (bond k joins k and k+1, bond 5 joins 5 and 0), substituents 6, 7, 8 on 0.
    const auto molecule = boost::make_shared<Molecule>();
    addRing(*molecule, {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic);
    // The ring uses up atoms 0 to 5 and bonds 0 to 5, so substituent atom 6 + index hangs on the
    // bond with the same number.
    for (int index = 0; index < 3; ++index) {
        molecule->addAtomFromText("Cl");
        molecule->addBondOfType(0, 6 + index, Bond::Single);
    }
    const auto atoms = molecule->atoms();
    const auto bonds = molecule->bonds();

    // Holds indices into atoms and bonds. Records are compared position by position, so their
    // order is part of the expectation.
    struct Record
    {
        std::size_t bond;
        std::size_t outer;
        std::size_t inner;
    };
    struct Case
    {
        const char* name;
        std::vector<std::size_t> atoms;
        std::vector<std::size_t> bonds;
        std::vector<Record> records;
    };
    // An attachment bond is one the fragment lacks but touches. With all ring atoms and five ring
    // bonds, bond 5 counts once although both its ends are inside, with its source 5 as inner
    // atom. A lone bond without atoms is listed twice, once from each end, while two bonds without
    // atoms give nothing.
    const std::vector<Case> cases = {
        {"ring atom alone", {0}, {}, {{0, 1, 0}, {5, 5, 0}, {6, 6, 0}, {7, 7, 0}, {8, 8, 0}}},
        {"substituent atoms", {6, 7, 8}, {}, {{6, 0, 6}, {7, 0, 7}, {8, 0, 8}}},
        {"ring atoms, five ring bonds",
         {0, 1, 2, 3, 4, 5},
         {0, 1, 2, 3, 4},
         {{5, 0, 5}, {6, 6, 0}, {7, 7, 0}, {8, 8, 0}}},
        {"ring with every bond",
         {0, 1, 2, 3, 4, 5},
         {0, 1, 2, 3, 4, 5},
         {{6, 6, 0}, {7, 7, 0}, {8, 8, 0}}},
        {"one bond and no atoms", {}, {2}, {{2, 2, 3}, {2, 3, 2}}},
        {"two bonds and no atoms", {}, {2, 3}, {}},
        {"empty", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MolecularFragment fragment(molecule);
        for (std::size_t vertex : c.atoms)
            fragment.addAtom(atoms[vertex]);
        for (std::size_t bond : c.bonds)
            fragment.addBond(bonds[bond]);
        const auto list = fragment.computeAttachmentBonds();
        // Fatal, because the loop below indexes the expected records by the size of the actual
        // list.
        ASSERT_EQ(list.size(), c.records.size());
        for (std::size_t index = 0; index < list.size(); ++index) {
            SCOPED_TRACE(index);
            EXPECT_EQ(list[index].bond, bonds[c.records[index].bond]);
            EXPECT_EQ(list[index].outerAtom, atoms[c.records[index].outer]);
            EXPECT_EQ(list[index].innerAtom, atoms[c.records[index].inner]);
        }
    }

    // A single atom with three bonds to atoms outside it.
    const auto single = build({"C", "O", "O", "O"}, {{0, 1}, {2, 0}, {0, 3}});
    MolecularFragment centre(single);
    centre.addAtom(graphVertex(*single, 0));
    const auto list = centre.computeAttachmentBonds();
    ASSERT_EQ(list.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(list[index].bond, single->bonds()[index]);
        EXPECT_EQ(list[index].innerAtom, graphVertex(*single, 0));
        EXPECT_EQ(list[index].outerAtom, graphVertex(*single, index + 1));
    }
}

TEST(AttachmentBonds, CachedListAndItsQuestions)
{
    const auto molecule = build({"C", "C", "O", "N"}, {{0, 1}, {1, 2}, {2, 3}});
    const auto atoms = molecule->atoms();
    const auto bonds = molecule->bonds();
    MolecularFragment fragment(molecule);
    fragment.addAtom(atoms[1]);
    ASSERT_EQ(fragment.cachedList().size(), 2u);
    // Only outer atoms count as attachment atoms: 0 and 2 border the fragment, 1 is inside it, and
    // 3 is one bond too far away.
    EXPECT_TRUE(fragment.isAttachmentAtom(atoms[0]));
    EXPECT_TRUE(fragment.isAttachmentAtom(atoms[2]));
    EXPECT_FALSE(fragment.isAttachmentAtom(atoms[1]));
    EXPECT_FALSE(fragment.isAttachmentAtom(atoms[3]));
    EXPECT_TRUE(fragment.isAttachmentBond(bonds[1]));
    EXPECT_FALSE(fragment.isAttachmentBond(bonds[2]));
    // One entry for each record, so atom 1 appears twice and is not merged.
    EXPECT_EQ(fragment.attachmentInnerAtoms(), (std::vector<AtomPtr>{atoms[1], atoms[1]}));

    // The kept list is reused until the fragment grows.
    const auto* kept = &fragment.cachedList();
    EXPECT_EQ(&fragment.cachedList(), kept);
    EXPECT_FALSE(fragment.addAtom(atoms[1]));
    EXPECT_EQ(fragment.cachedList().size(), 2u);
    fragment.addAtom(atoms[2]);
    // Bond 1 must be added too, or it would still count as an attachment with both ends inside.
    // Now bonds 0 and 2 lead out, with inner atoms 1 and 2.
    fragment.addBond(bonds[1]);
    EXPECT_TRUE(fragment.isAttachmentAtom(atoms[3]));
    EXPECT_FALSE(fragment.isAttachmentAtom(atoms[2]));
    EXPECT_EQ(fragment.attachmentInnerAtoms(), (std::vector<AtomPtr>{atoms[1], atoms[2]}));

    // Without a parent molecule there are no surrounding bonds to inspect, so the list is empty
    // even with an atom inside.
    MolecularFragment orphan;
    orphan.addAtom(atoms[0]);
    EXPECT_TRUE(orphan.cachedList().empty());
    EXPECT_FALSE(orphan.isAttachmentAtom(atoms[1]));
    EXPECT_TRUE(orphan.attachmentInnerAtoms().empty());
}

TEST(AttachmentBonds, LargeFragment)
{
    const auto molecule = boost::make_shared<Molecule>();
    addChain(*molecule, 6000);
    MolecularFragment fragment(molecule);
    const auto atoms = molecule->atoms();
    for (std::size_t vertex = 0; vertex < 3000; ++vertex)
        fragment.addAtom(atoms[vertex]);
    const auto& list = fragment.cachedList();
    // Only atoms were added, so the 2999 bonds among the first 3000 atoms all count, plus the one
    // from 2999 to 3000. That last bond comes at the end of the list, with atom 3000 as its outer
    // atom.
    ASSERT_EQ(list.size(), 2999u + 1u);
    EXPECT_EQ(list.back().outerAtom, atoms[3000]);
}
