/*
 * Builds molecules with the testmolecules helpers, perceives their rings and compares the result
 * with known counts, sizes, ids and texts. perceiveRings stores a RingMembership in the molecule
 * and keeps one already perceived unless forced, so a test that changes the graph afterwards has
 * to force it. markRingBonds is a separate path: it sets the flags on the bonds and leaves the
 * stored membership alone. Where the starting atom and direction of a ring do not matter, helpers
 * reduce rings to sets or sizes and test closure through the bonds.
 */
#include "chemistry/RingPerception.h"

#include "TestMolecules.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/RingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace corvane;
using testmolecules::addChain;
using testmolecules::addRing;
using testmolecules::build;

namespace {

// Drops the order, so a ring compares equal whichever atom it starts from and whichever way it is
// walked.
std::set<unsigned int> idSet(const RingData& ring)
{
    return {ring.atomIds().begin(), ring.atomIds().end()};
}

std::multiset<std::size_t> ringSizes(const Molecule& molecule)
{
    // A multiset keeps repeats, so two six-rings give 6, 6 and differ from one.
    std::multiset<std::size_t> sizes;
    for (const RingData& ring : molecule.ringMembership().rings())
        sizes.insert(ring.size());
    return sizes;
}

/// Consecutive members (last and first included) are bonded.
bool isClosedCycle(const Molecule& molecule, const RingData& ring)
{
    // Needs atom ids that run from 0 to atomCount minus 1; an id outside that range makes at throw
    // instead of writing past the end.
    std::vector<AtomPtr> byId(molecule.atomCount());
    for (const AtomPtr& atom : molecule.atoms())
        byId.at(static_cast<std::size_t>(atom->id())) = atom;
    const auto& ids = ring.atomIds();
    // The remainder joins the end to the start: in a six-ring, index 5 is paired with (5 + 1) % 6
    // = 0. A ring without members passes, so sizes are checked separately.
    for (std::size_t index = 0; index < ids.size(); ++index)
        if (!molecule.bondBetween(byId.at(ids[index]), byId.at(ids[(index + 1) % ids.size()])))
            return false;
    return true;
}

std::vector<bool> ringFlags(const Molecule& molecule)
{
    // Follows the order of bonds(), so a position here is the bond's number in the molecule.
    std::vector<bool> flags;
    for (const BondPtr& bond : molecule.bonds())
        flags.push_back(static_cast<bool>(bond->inRing()));
    return flags;
}

} // namespace

TEST(RingPerception, SingleRingsGiveOneRecordWithCanonicalText)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> symbols;
        int type;
        int alternateType;
        bool aromatic;
        std::string text;
    };
    // Aromaticity follows the bond types, not the elements: six carbons with Single and Double
    // stay CCCCCC, with AromaticSingle and AromaticDouble they give cccccc. The two nitrogen cases
    // differ only in where the drawing starts and must give one text.
    const std::vector<Case> cases = {
        {"aromatic benzene", {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic, 0, true, "cccccc"},
        {"Kekule benzene",
         {"C", "C", "C", "C", "C", "C"},
         Bond::Single,
         Bond::Double,
         false,
         "CCCCCC"},
        {"aromatic Kekule types",
         {"C", "C", "C", "C", "C", "C"},
         Bond::AromaticSingle,
         Bond::AromaticDouble,
         true,
         "cccccc"},
        {"nitrogen drawn first", {"N", "C", "C", "C", "C", "C"}, Bond::Single, 0, false, "CCCCCN"},
        {"nitrogen drawn third", {"C", "C", "N", "C", "C", "C"}, Bond::Single, 0, false, "CCCCCN"},
        {"cyclopropane", {"C", "C", "C"}, Bond::Single, 0, false, "CCC"},
        {"odd ring", {"C", "C", "C", "C", "O"}, Bond::Single, 0, false, "CCCCO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molecule molecule;
        addRing(molecule, c.symbols, c.type, c.alternateType);
        perceiveRings(molecule, false);
        const RingMembership& membership = molecule.ringMembership();
        EXPECT_TRUE(membership.isPerceived());
        ASSERT_EQ(membership.rings().size(), 1u);
        const RingData& ring = membership.rings().front();
        EXPECT_EQ(ring.id(), 1);
        EXPECT_EQ(ring.size(), c.symbols.size());
        EXPECT_EQ(ring.isAromatic(), c.aromatic);
        EXPECT_EQ(ring.canonicalText(), c.text);
        EXPECT_TRUE(isClosedCycle(molecule, ring));
        // The member list starts at the first drawn atom while the text is rotated on its own, so
        // the two do not line up: with nitrogen drawn first, the first member is the nitrogen but
        // N is the last letter of CCCCCN.
        EXPECT_EQ(ring.atomIds().front(), 0u);
    }
}

TEST(RingPerception, BenzeneMembersAreInRingOrder)
{
    Molecule molecule;
    addRing(molecule, {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic);
    perceiveRings(molecule, false);
    ASSERT_EQ(molecule.ringMembership().rings().size(), 1u);
    // Compared as a list, so start and direction are both fixed: 0, 5, 4, 3, 2, 1 names the same
    // ring but would fail.
    EXPECT_EQ(molecule.ringMembership().rings().front().atomIds(),
              (std::vector<unsigned int>{0, 1, 2, 3, 4, 5}));
}

TEST(RingPerception, RingSystemsGiveTheirSmallestRings)
{
    struct Case
    {
        const char* name;
        MoleculePtr molecule;
        std::multiset<std::size_t> sizes;
    };
    // Naphthalene: 0-1-2-3-4-5 and 4-6-7-8-9-5, sharing the bond 4-5.
    auto naphthalene = build({"C", "C", "C", "C", "C", "C", "C", "C", "C", "C"}, {{0, 1, 5},
                                                                                  {1, 2, 5},
                                                                                  {2, 3, 5},
                                                                                  {3, 4, 5},
                                                                                  {4, 5, 5},
                                                                                  {5, 0, 5},
                                                                                  {4, 6, 5},
                                                                                  {6, 7, 5},
                                                                                  {7, 8, 5},
                                                                                  {8, 9, 5},
                                                                                  {9, 5, 5}});
    // Spiro[4.4]: two five-rings sharing atom 0.
    auto spiro =
        build({"C", "C", "C", "C", "C", "C", "C", "C", "C"},
              {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {0, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 0}});
    // Biphenyl: two rings joined by one bond.
    auto biphenyl = boost::make_shared<Molecule>();
    // addRing appends, so the second ring holds atoms 6 to 11 and the bond from 0 to 6 joins the
    // two.
    addRing(*biphenyl, {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic);
    addRing(*biphenyl, {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic);
    biphenyl->addBondOfType(0, 6, Bond::Single);
    // Bicyclo[2.2.2]octane: three bridges of two atoms between atoms 0 and 1.
    auto bicyclooctane =
        build({"C", "C", "C", "C", "C", "C", "C", "C"},
              {{0, 2}, {2, 3}, {3, 1}, {0, 4}, {4, 5}, {5, 1}, {0, 6}, {6, 7}, {7, 1}});
    // For a connected molecule without parallel bonds, the expected count is bonds minus atoms
    // plus one. Bicyclooctane has 9 bonds and 8 atoms, so 2 rings, although its three bridges pair
    // up into three different six-rings. Naphthalene has 11 bonds and 10 atoms, so also 2, and its
    // ten-atom outer cycle must not appear.
    const std::vector<Case> cases = {
        {"naphthalene", naphthalene, {6, 6}},
        {"spiro", spiro, {5, 5}},
        {"biphenyl", biphenyl, {6, 6}},
        {"bicyclooctane", bicyclooctane, {6, 6}},
        {"anthracene", testmolecules::acene(3), {6, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perceiveRings(*c.molecule, false);
        EXPECT_EQ(ringSizes(*c.molecule), c.sizes);
        // Ids start at 1 and follow the order of the list, without gaps.
        int expectedId = 1;
        for (const RingData& ring : c.molecule->ringMembership().rings()) {
            EXPECT_EQ(ring.id(), expectedId++);
            EXPECT_TRUE(isClosedCycle(*c.molecule, ring));
        }
    }
    // Relies on the loop above: the case points to this same molecule, which has been perceived by
    // now. The ring drawn first must come first.
    const auto& rings = naphthalene->ringMembership().rings();
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(idSet(rings[0]), (std::set<unsigned int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(idSet(rings[1]), (std::set<unsigned int>{4, 5, 6, 7, 8, 9}));
}

TEST(RingPerception, GraphsWithoutCyclesGiveAnEmptyPerceivedList)
{
    struct Case
    {
        const char* name;
        MoleculePtr molecule;
    };
    auto chain = boost::make_shared<Molecule>();
    addChain(*chain, 5);
    // A second bond between the same two atoms is no ring.
    auto doubled = build({"C", "O"}, {{0, 1}, {0, 1}});
    // The doubled bond puts two bonds on two atoms, which bonds minus atoms plus one would count
    // as a cycle. The search must treat the pair as one connection.
    const std::vector<Case> cases = {
        {"no atoms", boost::make_shared<Molecule>()},
        {"isolated atoms", build({"C", "N", "O"}, {})},
        {"chain", chain},
        {"parallel edges", doubled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perceiveRings(*c.molecule, false);
        // Finding nothing is still a result: the set flag tells a molecule without rings from one
        // not yet perceived.
        EXPECT_TRUE(c.molecule->ringMembership().isPerceived());
        EXPECT_TRUE(c.molecule->ringMembership().rings().empty());
        EXPECT_TRUE(RingFinder().findRings(*c.molecule).empty());
        markRingBonds(*c.molecule);
        for (const BondPtr& bond : c.molecule->bonds())
            EXPECT_FALSE(bond->inRing());
    }
}

TEST(RingPerception, ParallelEdgeInsideARingDoesNotHideTheRing)
{
    Molecule molecule;
    addRing(molecule, {"C", "C", "C", "C", "C", "C"}, Bond::Single);
    // With 7 bonds on 6 atoms the plain count would be two cycles, but only the six-ring may be
    // reported.
    molecule.addBondOfType(0, 1, Bond::Single);
    perceiveRings(molecule, false);
    ASSERT_EQ(molecule.ringMembership().rings().size(), 1u);
    EXPECT_EQ(molecule.ringMembership().rings().front().size(), 6u);
}

TEST(RingPerception, RingsOfEveryDisconnectedPartAreFound)
{
    // Atom 0 is in the first ring; the second ring and a salt ring follow as separate parts.
    Molecule molecule;
    // Atoms and bonds are numbered as they are added: the first ring has atoms and bonds 0 to 5,
    // the chain atoms 6 and 7 with bond 6, the five-ring atoms 8 to 12 and the three-ring atoms 13
    // to 15.
    addRing(molecule, {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic);
    addChain(molecule, 2);
    addRing(molecule, {"C", "C", "C", "C", "N"}, Bond::Single);
    addRing(molecule, {"C", "C", "C"}, Bond::Single);

    perceiveRings(molecule, false);
    const auto& rings = molecule.ringMembership().rings();
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_EQ(rings[0].canonicalText(), "cccccc");
    EXPECT_EQ(rings[1].canonicalText(), "CCCCN");
    EXPECT_EQ(idSet(rings[1]), (std::set<unsigned int>{8, 9, 10, 11, 12}));
    EXPECT_EQ(rings[2].canonicalText(), "CCC");
    // Ring ids run on through the separate parts and do not restart.
    EXPECT_EQ(rings[2].id(), 3);

    markRingBonds(molecule);
    std::vector<bool> expected(molecule.bondCount(), true);
    expected[6] = false; // the bond of the two-atom chain
    EXPECT_EQ(ringFlags(molecule), expected);
}

TEST(RingPerception, MarkRingBondsFlagsOnlyRingBondsAndLeavesMembershipAlone)
{
    // Toluene-like: a ring with one substituent, bond 6 leaves the ring.
    Molecule molecule;
    addRing(molecule, {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic);
    molecule.addAtomFromText("C");
    molecule.addBondOfType(0, 6, Bond::Single);
    molecule.bonds()[6]->setInRing(true); // stale flag is cleared
    markRingBonds(molecule);
    EXPECT_EQ(ringFlags(molecule), (std::vector<bool>{true, true, true, true, true, true, false}));
    // The perceived flag stays unset, so a later perceiveRings without force still does its work.
    EXPECT_FALSE(molecule.ringMembership().isPerceived());
    EXPECT_TRUE(molecule.ringMembership().rings().empty());
}

TEST(RingPerception, ForceDecidesWhetherAPerceivedMembershipIsRenewed)
{
    Molecule molecule;
    addRing(molecule, {"C", "C", "C", "C", "C", "C"}, Bond::Single);
    perceiveRings(molecule, false);
    ASSERT_EQ(molecule.ringMembership().rings().size(), 1u);

    addRing(molecule, {"C", "C", "C"}, Bond::Single);
    // The molecule now has two rings, yet the old membership is kept: adding atoms does not reset
    // the flag, so whoever changes the graph must pass true.
    perceiveRings(molecule, false);
    EXPECT_EQ(molecule.ringMembership().rings().size(), 1u);
    perceiveRings(molecule, true);
    EXPECT_EQ(molecule.ringMembership().rings().size(), 2u);

    // A membership that is not perceived (as loaded from an archive) is renewed without force.
    RingMembership stale;
    stale.addRing(RingData());
    molecule.setRingMembership(stale);
    perceiveRings(molecule, false);
    // The stale ring is gone, so renewing replaces the list, where reading a byte record appends
    // to it.
    EXPECT_EQ(ringSizes(molecule), (std::multiset<std::size_t>{3, 6}));
}

TEST(RingPerception, LargeStructuresFinishWithoutDeepRecursion)
{
    struct Case
    {
        const char* name;
        MoleculePtr molecule;
        std::size_t ringCount;
        std::size_t largestRing;
    };
    // A search that recursed from atom to atom would go 20000 calls deep on this chain. The
    // macrocycle is a similar path with a ring to find at its end.
    auto chain = boost::make_shared<Molecule>();
    addChain(*chain, 20000);
    auto macrocycle = boost::make_shared<Molecule>();
    addRing(*macrocycle, std::vector<std::string>(3001, "C"), Bond::Single);
    auto salts = boost::make_shared<Molecule>();
    // These are 400 parts of 6 atoms, 2400 in all; work over the whole molecule repeated for each
    // part would grow with the product.
    for (int index = 0; index < 400; ++index)
        addRing(*salts, {"C", "C", "C", "C", "C", "N"}, Bond::Single);
    const std::vector<Case> cases = {
        {"chain", chain, 0, 0},
        {"macrocycle", macrocycle, 1, 3001},
        {"acene", testmolecules::acene(500), 500, 6},
        {"honeycomb", testmolecules::brickWall(40, 41), 761, 6},
        {"many fragments", salts, 400, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perceiveRings(*c.molecule, false);
        const auto& rings = c.molecule->ringMembership().rings();
        EXPECT_EQ(rings.size(), c.ringCount);
        // Stays 0 for the chain, which has no rings.
        std::size_t largest = 0;
        for (const RingData& ring : rings)
            largest = std::max(largest, ring.size());
        EXPECT_EQ(largest, c.largestRing);
        // Has no check of its own; it only has to come back on molecules of this size.
        markRingBonds(*c.molecule);
    }
}
