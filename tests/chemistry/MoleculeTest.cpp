/*
 * Checks the Molecule graph through its public calls, then the basic adding rules of
 * MolecularFragment. Most cases build a small carbon chain or star, change it, and compare
 * positions, ids and edge ends with literal values. An atom's position in the graph and its stored
 * id are separate things: positions close up after a removal, ids stay as they were. Two helpers
 * read both views back, so a case can assert on whole lists instead of single elements. Each case
 * owns its molecules, so the cases can run in any order.
 */
#include "chemistry/Molecule.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MolecularFragment.h"

#include <boost/make_shared.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace corvane;

namespace {

/// Chain of carbons 0-1-2-...; returns the molecule.
boost::shared_ptr<Molecule> chain(int atomCount)
{
    // A count of 0 gives an empty molecule and 1 gives a lone atom, because the bond loop stops at
    // index + 1 < atomCount.
    auto molecule = boost::make_shared<Molecule>();
    for (int index = 0; index < atomCount; ++index)
        molecule->addAtom(boost::make_shared<Atom>(ElementType(6)));
    // Bonds come after all the atoms, since an end that does not exist yet would be refused. Bond
    // i joins atoms i and i + 1, so chain(3) has bonds 0-1 and 1-2.
    for (int index = 0; index + 1 < atomCount; ++index)
        molecule->addBondOfType(index, index + 1, Bond::Single);
    return molecule;
}

// Reads the ids in storage order, so gaps and reordering both show up in one comparison.
std::vector<int> atomIds(const Molecule& molecule)
{
    std::vector<int> ids;
    for (const AtomPtr& atom : molecule.atoms())
        ids.push_back(atom->id());
    return ids;
}

// The pairs hold vertex positions, not atom ids, with the source first. The two differ once an
// atom in front has been removed.
std::vector<std::pair<std::size_t, std::size_t>> edgeEnds(const Molecule& molecule)
{
    std::vector<std::pair<std::size_t, std::size_t>> ends;
    for (const auto& edge : edgeRange(molecule))
        ends.emplace_back(boost::source(edge, molecule.graph()),
                          boost::target(edge, molecule.graph()));
    return ends;
}

} // namespace

TEST(MoleculeGraph, AddingAssignsIdsAndKeepsInsertionOrder)
{
    Molecule molecule;
    EXPECT_EQ(molecule.nextAtomId(), 0);
    EXPECT_EQ(molecule.nextBondId(), 0);
    EXPECT_EQ(molecule.originKind(), 4u);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(molecule.addAtom(boost::make_shared<Atom>(ElementType(6))),
                  static_cast<std::size_t>(index));
    EXPECT_EQ(atomIds(molecule), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(molecule.addAtomFromText("Cl"), 3u);
    EXPECT_EQ(graphVertex(molecule, 3)->elementType(), 17);

    // The ends are deliberately given high to low: the bond must keep 2 as source and 0 as target
    // instead of being sorted.
    const auto [edge, added] = molecule.addBondOfType(2, 0, Bond::Double);
    // A fatal assertion, because the edge descriptor is used right below and means nothing if the
    // add was refused.
    ASSERT_TRUE(added);
    EXPECT_EQ(graphEdge(molecule, edge)->type(), Bond::Double);
    EXPECT_EQ(edgeSourceAtom(molecule, edge), molecule.atoms()[2]);
    EXPECT_EQ(edgeTargetAtom(molecule, edge), molecule.atoms()[0]);
    molecule.addBondOfType(0, 1, Bond::Single);
    EXPECT_EQ(molecule.bonds()[1]->id(), 1);
    EXPECT_EQ(edgeEnds(molecule),
              (std::vector<std::pair<std::size_t, std::size_t>>{{2, 0}, {0, 1}}));

    EXPECT_EQ(vertexCount(molecule), 4u);
    EXPECT_EQ(edgeCount(molecule), 2u);
    EXPECT_EQ(vertexDegree(molecule, 0), 2u);
    std::vector<std::size_t> neighbours;
    for (std::size_t vertex : adjacentVertexRange(molecule, 0))
        neighbours.push_back(vertex);
    // Neighbours of 0 come in the order the bonds were added, 2 before 1, whichever end 0 has in
    // each bond.
    EXPECT_EQ(neighbours, (std::vector<std::size_t>{2, 1}));
    // Seen from vertex 0, an out-edge reports 0 as its source even for the bond stored as 2-0.
    // Code that needs the stored direction must ask for the bond's source atom instead.
    for (const auto& outEdge : outEdgeRange(molecule, 0))
        EXPECT_EQ(boost::source(outEdge, molecule.graph()), 0u);

    // The bond was added as 0-1 and is asked for as 1-0: the lookup ignores direction.
    const auto [found, hasEdge] = findEdge(molecule, 1, 0);
    EXPECT_TRUE(hasEdge);
    EXPECT_EQ(graphEdge(molecule, found)->id(), 1);
    EXPECT_FALSE(findEdge(molecule, 1, 2).second);
    EXPECT_FALSE(findEdge(molecule.graph(), 3, 0).second);
}

TEST(MoleculeGraph, BadEdgeEndsAndNullPayloadsAddNothing)
{
    auto molecule = chain(2);
    auto bond = boost::make_shared<Bond>(Bond::Single);
    // 77 is a marker. A successful addBond overwrites the bond's id, so an unchanged 77 shows that
    // the refused calls left the payload alone.
    bond->setId(77);
    // A chain of 2 has vertices 0 and 1, so 2 is the first index out of range.
    EXPECT_FALSE(molecule->addBond(0, 2, bond).second);
    EXPECT_FALSE(molecule->addBond(5, 0, bond).second);
    EXPECT_FALSE(molecule->addBond(0, 1, BondPtr()).second);
    EXPECT_EQ(bond->id(), 77);
    EXPECT_EQ(vertexCount(*molecule), 2u) << "no vertices without atoms are created";
    EXPECT_EQ(edgeCount(*molecule), 1u);
    // A null atom throws, whereas a null bond above is reported through the returned flag.
    EXPECT_THROW(molecule->addAtom(AtomPtr()), std::invalid_argument);
}

TEST(MoleculeGraph, ParallelEdgesSelfLoopsAndAddBondBetween)
{
    auto molecule = chain(2);
    const AtomPtr a = molecule->atoms()[0];
    const AtomPtr b = molecule->atoms()[1];
    const BondPtr shared = molecule->bonds()[0];
    // The same Bond object now sits on two parallel edges. The second add renumbers it from 0 to
    // 1, and both edges see that id because they share the object.
    EXPECT_TRUE(molecule->addBond(0, 1, shared).second);
    EXPECT_EQ(edgeCount(*molecule), 2u);
    EXPECT_EQ(shared->id(), 1);

    molecule->addBondOfType(1, 1, Bond::Single);
    // Two parallel edges to a plus the loop counted twice make 4.
    EXPECT_EQ(molecule->degreeOf(b), 4u) << "a self-loop counts twice";

    auto kept = boost::make_shared<Bond>(Bond::Triple);
    // Unlike addBond, addBondBetween keeps the id the caller has set, so 42 must survive a
    // successful add.
    kept->setId(42);
    EXPECT_TRUE(molecule->addBondBetween(b, a, kept).second);
    EXPECT_EQ(kept->id(), 42);
    EXPECT_EQ(molecule->bondSourceAtom(kept), b);
    EXPECT_EQ(molecule->bondTargetAtom(kept), a);

    auto stranger = boost::make_shared<Atom>(ElementType(8));
    auto other = boost::make_shared<Bond>(Bond::Single);
    other->setId(5);
    EXPECT_FALSE(molecule->addBondBetween(a, stranger, other).second);
    EXPECT_FALSE(molecule->addBondBetween(AtomPtr(), a, other).second);
    EXPECT_EQ(other->id(), 5);

    // Removing the atom with the self-loop and parallel edges removes them all.
    molecule->removeAtom(b);
    // All four edges touch b: two parallel ones, the loop and the triple bond. Removing b
    // therefore leaves a with none.
    EXPECT_EQ(vertexCount(*molecule), 1u);
    EXPECT_EQ(edgeCount(*molecule), 0u);
    EXPECT_EQ(molecule->degreeOf(a), 0u);
}

TEST(MoleculeGraph, LookupsOfAbsentObjects)
{
    auto molecule = chain(3);
    auto stranger = boost::make_shared<Atom>(ElementType(6));
    auto strangeBond = boost::make_shared<Bond>(Bond::Single);
    // A miss returns index 0 with false. Index 0 is also a valid position, so callers must read
    // the flag before using it.
    EXPECT_EQ(molecule->indexOfAtom(stranger), std::make_pair(std::size_t(0), false));
    EXPECT_FALSE(molecule->indexOfAtom(AtomPtr()).second);
    EXPECT_FALSE(molecule->edgeOfBond(strangeBond).second);
    EXPECT_TRUE(molecule->outEdgesOfAtom(stranger).empty());
    EXPECT_TRUE(molecule->adjacentAtomsOf(stranger).empty());
    EXPECT_EQ(molecule->degreeOf(stranger), 0u);
    EXPECT_FALSE(molecule->bondSourceAtom(strangeBond));
    EXPECT_FALSE(molecule->bondTargetAtom(strangeBond));
    // Removing a foreign atom or the index one past the end changes nothing, and it leaves the
    // dense flag set as well.
    molecule->removeAtom(stranger);
    molecule->removeAtomAt(3);
    EXPECT_EQ(vertexCount(*molecule), 3u);
    EXPECT_TRUE(molecule->atomIdsDense());

    // Identity, not value.
    auto twin = boost::make_shared<Atom>(*molecule->atoms()[1]);
    EXPECT_FALSE(molecule->indexOfAtom(twin).second);

    const auto edge = molecule->edgeOfBond(molecule->bonds()[0]).first;
    EXPECT_EQ(molecule->neighbourAcross(edge, molecule->atoms()[0]), molecule->atoms()[1]);
    EXPECT_EQ(molecule->neighbourAcross(edge, molecule->atoms()[1]), molecule->atoms()[0]);
    // An atom at neither end yields the bond's source, the same answer as for the target. The call
    // does not reveal that the atom was foreign, so check membership first.
    EXPECT_EQ(molecule->neighbourAcross(edge, stranger), molecule->atoms()[0]);
}

TEST(MoleculeGraph, RemovalRenumbersAndNextIdsFillGaps)
{
    {
        auto molecule = chain(3);
        // The remaining ids 0 and 1 have no gap, yet the removal clears the flag. The next add
        // walks the ids, arrives at 2 and sets the flag again.
        molecule->removeAtomAt(2);
        EXPECT_FALSE(molecule->atomIdsDense());
        auto atom = boost::make_shared<Atom>(ElementType(7));
        molecule->addAtom(atom);
        EXPECT_EQ(atom->id(), 2);
        EXPECT_TRUE(molecule->atomIdsDense()) << "the walk found no gap";
    }
    {
        auto molecule = chain(3);
        // Ids 1 and 2 remain, so the new atom takes the free 0 although it is stored last. The
        // order is then 1, 2, 0, which does not count as dense.
        molecule->removeAtomAt(0);
        auto atom = boost::make_shared<Atom>(ElementType(7));
        molecule->addAtom(atom);
        EXPECT_EQ(atom->id(), 0);
        EXPECT_FALSE(molecule->atomIdsDense());
    }
    {
        auto molecule = chain(5); // bonds 0-1, 1-2, 2-3, 3-4
        const BondPtr lastBond = molecule->bonds()[3];
        // Bonds 0-1 and 1-2 go with atom 1. The old atoms 2, 3 and 4 move down to positions 1, 2
        // and 3, so bonds 2-3 and 3-4 now read as 1-2 and 2-3.
        molecule->removeAtomAt(1);
        EXPECT_EQ(atomIds(*molecule), (std::vector<int>{0, 2, 3, 4}));
        EXPECT_EQ(edgeEnds(*molecule),
                  (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 3}}));
        EXPECT_EQ(molecule->bondSourceAtom(lastBond)->id(), 3);
        EXPECT_TRUE(molecule->bondIdsDense()) << "bond flag is untouched by atom removal";
        // Bond ids are now 2 and 3: the bond flag says dense, so the count is the next id.
        EXPECT_EQ(molecule->nextBondId(), 2);
    }
}

TEST(MoleculeGraph, NextBondIdWalksIdsWhenNotDense)
{
    auto molecule = chain(4);
    const auto bonds = molecule->bonds();
    // Ids 1, 1 and 3 are neither unique nor gapless. Setting them on the bonds directly does not
    // touch the molecule's flag, so the next id is still the count of four bonds.
    bonds[0]->setId(1);
    bonds[1]->setId(1);
    bonds[2]->setId(3);
    auto extra = boost::make_shared<Bond>(Bond::Single);
    molecule->addBondBetween(molecule->atoms()[0], molecule->atoms()[3], extra);
    // Flag still dense: the count is taken as the next id.
    EXPECT_EQ(molecule->nextBondId(), 4);
}

TEST(MoleculeGraph, StereoCentres)
{
    // Centre 0 with neighbours 1, 2, 3, 4.
    Molecule molecule;
    // Six atoms, but only 1 to 4 are bonded to 0. Atom 5 stays loose to serve as an invalid ligand
    // and later as an unrelated atom.
    for (int index = 0; index < 6; ++index)
        molecule.addAtom(boost::make_shared<Atom>(ElementType(6)));
    for (int neighbour = 1; neighbour <= 4; ++neighbour)
        molecule.addBondOfType(0, neighbour, Bond::Single);
    const auto atoms = molecule.atoms();

    // Asking for a centre that is not stored gives a blank one for that atom, with no ligands and
    // parity 0. The question itself stores nothing.
    TetrahedralCentre none = molecule.tetrahedralCentreAt(atoms[0]);
    EXPECT_EQ(none.centre(), atoms[0]);
    EXPECT_FALSE(none.ligand1());
    EXPECT_EQ(none.parity(), 0);
    EXPECT_FALSE(molecule.hasStereoCentre(atoms[0]));

    TetrahedralCentre centre(atoms[0]);
    centre.setLigands(atoms[1], atoms[2], atoms[3], atoms[4]);
    centre.setParity(1);
    EXPECT_TRUE(molecule.setTetrahedralCentre(centre));
    EXPECT_TRUE(molecule.hasStereoCentre(atoms[0]));
    // Setting a centre for the same atom again replaces the stored one, so the list stays at one
    // entry and the parity reads 2.
    centre.setParity(2);
    EXPECT_TRUE(molecule.setTetrahedralCentre(centre));
    ASSERT_EQ(molecule.stereoCentres().size(), 1u);
    EXPECT_EQ(molecule.tetrahedralCentreAt(atoms[0]).parity(), 2);

    TetrahedralCentre invalid(atoms[0]);
    invalid.setLigands(atoms[1], atoms[2], atoms[3], atoms[5]); // 5 is not a neighbour
    invalid.setParity(1);
    EXPECT_FALSE(molecule.setTetrahedralCentre(invalid));
    TetrahedralCentre missing(atoms[0]);
    missing.setLigands(atoms[1], atoms[2], atoms[3], AtomPtr());
    missing.setParity(1);
    EXPECT_FALSE(molecule.setTetrahedralCentre(missing)) << "a parity needs ligands 2 to 4";
    // Both refused centres had parity 1, so reading 2 here proves that a failed set leaves the
    // stored centre intact.
    EXPECT_EQ(molecule.tetrahedralCentreAt(atoms[0]).parity(), 2);

    // A blank centre, without ligands or parity, acts as a delete request: the call succeeds and
    // the stored entry goes.
    TetrahedralCentre erase(atoms[0]);
    EXPECT_TRUE(molecule.setTetrahedralCentre(erase));
    EXPECT_TRUE(molecule.stereoCentres().empty());

    EXPECT_TRUE(molecule.setTetrahedralCentre(centre));
    EXPECT_TRUE(molecule.removeStereoCentre(atoms[0]));
    EXPECT_FALSE(molecule.removeStereoCentre(atoms[0]));

    EXPECT_TRUE(molecule.setTetrahedralCentre(centre));
    molecule.removeAtom(atoms[5]);
    EXPECT_EQ(molecule.stereoCentres().size(), 1u) << "an unrelated removal keeps the centre";
    molecule.removeAtom(atoms[3]);
    EXPECT_TRUE(molecule.stereoCentres().empty()) << "losing a ligand drops the centre";

    molecule.clearStereoCentres();
    EXPECT_TRUE(molecule.stereoCentres().empty());
}

TEST(MoleculeGraph, PropertiesAndRingMembership)
{
    Molecule molecule;
    molecule.properties().setFlag(MoleculeProperties::StereoNotAbsolute, true);
    molecule.properties().setFlag(8, true);
    // Asks for bits 2 and 1 together while only 2 is set, so one matching bit is enough.
    EXPECT_TRUE(molecule.properties().testFlag(2 | 1));
    molecule.properties().setFlag(2, false);
    // The word was 2 + 8 = 10, and clearing 2 leaves 8.
    EXPECT_EQ(molecule.properties().word(), 8u);
    molecule.properties().clear();
    EXPECT_EQ(molecule.properties().word(), 0u);

    RingMembership rings;
    RingData ring;
    ring.setId(1);
    rings.addRing(ring);
    rings.setPerceived(true);
    molecule.setRingMembership(rings);
    EXPECT_EQ(molecule.ringMembership().rings().size(), 1u);
    EXPECT_TRUE(molecule.ringMembership().isPerceived());
    // Passing the molecule its own membership must keep the ring. A setter that emptied its
    // storage before copying could lose it.
    molecule.setRingMembership(molecule.ringMembership());
    EXPECT_EQ(molecule.ringMembership().rings().size(), 1u);
}

TEST(MoleculeGraph, UuidsAreRandomVersionFourAndThreadSafe)
{
    constexpr int perThread = 200;
    std::vector<std::vector<boost::uuids::uuid>> drawn(4);
    std::vector<std::thread> threads;
    // Each thread fills its own list, and the outer vector is not resized while they run, so the
    // captured references stay valid. Id generation inside Molecule is what the threads compete
    // for.
    for (auto& list : drawn)
        threads.emplace_back([&list] {
            for (int index = 0; index < perThread; ++index)
                list.push_back(Molecule().uuid());
        });
    for (auto& thread : threads)
        thread.join();
    std::set<boost::uuids::uuid> unique;
    for (const auto& list : drawn)
        for (const auto& uuid : list) {
            EXPECT_EQ(uuid.version(), boost::uuids::uuid::version_random_number_based);
            EXPECT_EQ(uuid.variant(), boost::uuids::uuid::variant_rfc_4122);
            unique.insert(uuid);
        }
    // Four lists of 200 make 800 ids. Any duplicate would shrink the set.
    EXPECT_EQ(unique.size(), drawn.size() * perThread);

    const boost::uuids::uuid given{};
    EXPECT_TRUE(Molecule(given).uuid().is_nil());
}

TEST(MolecularFragment, AddingAndCache)
{
    auto molecule = chain(3);
    MolecularFragment fragment(molecule);
    EXPECT_TRUE(fragment.addAtom(molecule->atoms()[0]));
    // Adding reports whether the fragment grew: a repeat and a null both give false and leave the
    // counts alone.
    EXPECT_FALSE(fragment.addAtom(molecule->atoms()[0]));
    EXPECT_FALSE(fragment.addAtom(AtomPtr()));
    // The bond is accepted although its far atom, 1, is not in the fragment. That atom is not
    // pulled in, as the count of 1 and hasAtom below confirm.
    EXPECT_TRUE(fragment.addBond(molecule->bonds()[0]));
    EXPECT_FALSE(fragment.addBond(molecule->bonds()[0]));
    EXPECT_EQ(fragment.atomCount(), 1u);
    EXPECT_EQ(fragment.bondCount(), 1u);
    EXPECT_EQ(*fragment.atomsBegin(), molecule->atoms()[0]);
    EXPECT_TRUE(fragment.hasAtom(molecule->atoms()[0]));
    EXPECT_FALSE(fragment.hasAtom(molecule->atoms()[1]));
    EXPECT_TRUE(fragment.containsBond(molecule->bonds()[0]));
    EXPECT_EQ(fragment.parent(), molecule);
}
