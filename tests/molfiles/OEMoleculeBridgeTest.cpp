// The perception bridge: aromatic bonds, stereo from drawings, hydrogen edits, depiction and
// hydrogen placement written back onto the molecule's own atoms and bonds.

#include "molfiles/OEMoleculeBridge.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"
#include "toolkit/ToolkitMolecule.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using corvane::AtomPtr;
using corvane::Bond;
using corvane::BondPtr;
using corvane::Molecule;

namespace {

// Builds a molecule step by step and hands out its own atoms and bonds, so a test sees what the
// bridge changes through the pointers it already has. The bridge is given a raw pointer, so the
// drawing has to outlive it. Copies of a Drawing share one molecule.
struct Drawing
{
    boost::shared_ptr<Molecule> molecule = boost::make_shared<Molecule>();

    // Without a position the atom's coordinate stays undefined, which the placement tests use to
    // see which atoms were given one.
    AtomPtr atom(int element, std::optional<corvane::XYCoordinate> position = std::nullopt)
    {
        AtomPtr made = corvane::makeSharedAtom(corvane::Atom(element));
        if (position)
            made->setPosition(*position);
        molecule->addAtom(made);
        return made;
    }
    AtomPtr atom(int element, float x, float y)
    {
        return atom(element, corvane::XYCoordinate(x, y));
    }
    BondPtr bond(const AtomPtr& a, const AtomPtr& b, int type = Bond::Single, int wedge = 0)
    {
        auto made = boost::make_shared<Bond>(static_cast<Bond::Type>(type));
        made->setWedge(wedge);
        // Only the index is taken from the lookup, so both atoms must have been added to this
        // drawing before. The bond runs from a to b, which decides what an AtSource or AtTarget
        // wedge means.
        molecule->addBond(molecule->indexOfAtom(a).first, molecule->indexOfAtom(b).first, made);
        return made;
    }
    // Adds n explicit hydrogens without regard to valence, so a test can give a carbon five of
    // them. They have no position until a placement function sets one, and they are appended after
    // the atoms already there.
    void hydrogens(const AtomPtr& a, int n)
    {
        for (int i = 0; i < n; ++i)
            molecule->addHydrogenTo(molecule->indexOfAtom(a).first);
    }
};

Drawing kekuleBenzene()
{
    Drawing d;
    AtomPtr ring[6];
    // Steps of 1.0472 radians are 60 degrees, so the six carbons form a regular hexagon with
    // radius and bond length 1.
    for (int i = 0; i < 6; ++i)
        ring[i] = d.atom(6, static_cast<float>(std::cos(i * 1.0472)),
                         static_cast<float>(std::sin(i * 1.0472)));
    // Bonds 0, 2 and 4 are double, and the modulo closes the ring from atom 5 back to atom 0.
    // Tests rely on bond 0 being double.
    for (int i = 0; i < 6; ++i)
        d.bond(ring[i], ring[(i + 1) % 6], i % 2 == 0 ? Bond::Double : Bond::Single);
    return d;
}

/// 2-butene drawn as a trans zigzag; returns the double bond.
BondPtr transButene(Drawing& d)
{
    // The outer carbons lie on opposite sides of the line through c2 and c3: at x = 0 that line is
    // at y = 1, above c1, and at x = 2.598 it is at y = -0.5, below c4. That makes the drawing
    // trans.
    AtomPtr c1 = d.atom(6, 0.0f, 0.0f);
    AtomPtr c2 = d.atom(6, 0.866f, 0.5f);
    AtomPtr c3 = d.atom(6, 1.732f, 0.0f);
    AtomPtr c4 = d.atom(6, 2.598f, 0.5f);
    d.bond(c1, c2);
    BondPtr doubleBond = d.bond(c2, c3, Bond::Double);
    d.bond(c3, c4);
    return doubleBond;
}

// Counts hydrogens present as atoms; implicit ones are not part of the list.
int countHydrogens(const Molecule& molecule)
{
    int count = 0;
    for (const AtomPtr& atom : molecule.atoms())
        count += corvane::isHydrogenAtom(atom) ? 1 : 0;
    return count;
}

} // namespace

// Perception marks the six ring bonds as aromatic but keeps which of them are single or double, so
// bond 0, drawn double, becomes AromaticDouble.
TEST(OEMoleculeBridge, KekuleBenzeneBecomesAromaticKekuleTypes)
{
    Drawing d = kekuleBenzene();
    OEMoleculeBridge bridge(d.molecule.get());
    EXPECT_EQ(bridge.perceiveAromaticBonds(), 6u);
    for (const BondPtr& bond : d.molecule->bonds())
        EXPECT_TRUE(bond->type() == Bond::AromaticSingle || bond->type() == Bond::AromaticDouble);
    EXPECT_EQ(d.molecule->bonds()[0]->type(), Bond::AromaticDouble);
}

// An edit perceives the drawn structure's aromatic bonds again; they are the bonds the reading
// marked, so no ring of a fused heteroaromatic or a dye turns half aromatic.
TEST(OEMoleculeBridge, PerceivingAromaticBondsAgainKeepsTheBondsAReadStructureGot)
{
    const char* const structures[] = {
        "CC1=CN2N=NN=C2C(=C1)[N+]([O-])=O",
        "CCN(CC)C1=CC=C2C=C3C=CC(C=C3OC2=C1)=[N+](CC)CC",
        "OC(=O)C1=C(C=CC=C1)C2=C3C=CC(=O)C(=C3OC4=C2C=CC(=C4Br)O)Br",
        "COC1=CC=C2C(=CC1=O)[CH](CCC3=CC(=C(OC)C(=C23)OC)OC)NC(C)=O",
        "C1=CC=CC=C[CH+]1",
        "c1ccc2[nH]ccc2c1",
    };
    for (const char* smiles : structures) {
        SCOPED_TRACE(smiles);
        const corvane::MoleculePtr molecule = moleculeFromSmiles(smiles);
        ASSERT_TRUE(molecule);
        // The types are copied out as numbers first, because perceiving writes to these same bond
        // objects and would overwrite what it is compared with.
        std::vector<int> read;
        for (const BondPtr& bond : molecule->bonds())
            read.push_back(bond->type());
        // Without an aromatic bond in the reading, two lists of plain bonds would be equal and the
        // comparison below would prove nothing.
        EXPECT_TRUE(std::any_of(read.begin(), read.end(), corvane::isAromaticBondType));
        OEMoleculeBridge(molecule.get()).perceiveAromaticBonds();
        std::vector<int> perceived;
        for (const BondPtr& bond : molecule->bonds())
            perceived.push_back(bond->type());
        EXPECT_EQ(perceived, read);
    }
}

// Draws rings with undirected aromatic bonds and no positions, so the single and double types can
// come from the elements and bonds alone. The list gives the ring's elements in order.
TEST(OEMoleculeBridge, KekulizeGivesAromaticBondsSingleAndDoubleTypes)
{
    struct Case
    {
        std::vector<int> ring;
        bool kekulized;
    };
    const Case cases[] = {
        {{6, 6, 6, 6, 6, 6}, true}, // benzene
        {{7, 6, 6, 6, 6, 6}, true}, // pyridine
        {{6, 6, 6, 6, 6}, false},   // no Kekulé form: the types stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ring.size());
        Drawing d;
        std::vector<AtomPtr> atoms;
        for (const int element : c.ring)
            atoms.push_back(d.atom(element));
        std::vector<BondPtr> ring;
        for (std::size_t i = 0; i < atoms.size(); ++i)
            ring.push_back(d.bond(atoms[i], atoms[(i + 1) % atoms.size()], Bond::Aromatic));
        // The methyl group hangs on atom 1, a carbon in all three rings. Its bond is not aromatic,
        // so it must stay single and not be counted among the changed bonds.
        const BondPtr methyl = d.bond(atoms[1], d.atom(6));
        OEMoleculeBridge bridge(d.molecule.get());
        const KekuleReport report = bridge.kekulize();
        EXPECT_EQ(report.kekulized, c.kekulized);
        EXPECT_EQ(report.changedBonds, c.kekulized ? ring.size() : 0u);
        EXPECT_EQ(methyl->type(), Bond::Single);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            if (!c.kekulized) {
                EXPECT_EQ(ring[i]->type(), Bond::Aromatic);
                continue;
            }
            // Every ring atom has exactly one double bond of the ring.
            const BondPtr& next = ring[(i + 1) % ring.size()];
            // Bonds i and i + 1 meet at one ring atom. The two comparisons add up to 1 when
            // exactly one of them is double; two single or two double bonds in a row would give 0
            // or 2.
            EXPECT_EQ((ring[i]->type() == Bond::Double) + (next->type() == Bond::Double), 1) << i;
        }
    }
}

// The Kekulé form reads no stereo: what the molecule holds of it stays, and the toolkit molecule
// made for the bond orders goes with its pairs.
TEST(OEMoleculeBridge, KekulizeKeepsTheStereoAndReleasesTheToolkitMoleculeItMade)
{
    const corvane::MoleculePtr molecule = moleculeFromSmiles("C/C=C/c1ccc(cc1)[C@H](N)O");
    ASSERT_TRUE(molecule);
    // Packs the stereo state into one list of numbers, so that a single comparison covers it: the
    // label and the presence of a centre for each atom, then the double bond stereo and the wedge
    // for each bond.
    const auto stereo = [&molecule] {
        std::vector<int> held;
        for (const AtomPtr& atom : molecule->atoms())
            held.push_back(int(atom->cipLabel()) * 2 + molecule->hasStereoCentre(atom));
        for (const BondPtr& bond : molecule->bonds())
            held.push_back(bond->doubleBondStereo() * 100 + bond->wedge());
        return held;
    };
    std::size_t aromatic = 0;
    for (const BondPtr& bond : molecule->bonds())
        if (corvane::isAromaticBondType(bond->type())) {
            // The reading gives aromatic bonds with their single or double type. Resetting them to
            // plain Aromatic leaves kekulize all six ring bonds to change, which the count of
            // changed bonds relies on.
            bond->setType(Bond::Aromatic);
            ++aromatic;
        }
    ASSERT_EQ(aromatic, 6u);
    const std::vector<int> before = stereo();
    // Fails if all entries are 0, because then the molecule would hold no stereo and the
    // comparison after kekulize would pass without testing it.
    ASSERT_NE(std::count(before.begin(), before.end(), 0), std::ptrdiff_t(before.size()));
    OEMoleculeBridge bridge(molecule.get());
    const KekuleReport report = bridge.kekulize();
    EXPECT_TRUE(report.kekulized);
    EXPECT_EQ(report.changedBonds, aromatic);
    EXPECT_EQ(stereo(), before);
    // The bridge had no toolkit molecule before the call, so the one made for the bond orders has
    // to go, together with the atom and bond pairs that refer to it.
    EXPECT_FALSE(bridge.toolkitMolecule());
    EXPECT_TRUE(bridge.atomPairs().empty());
    EXPECT_TRUE(bridge.bondPairs().empty());
}

// The drawing is trans, so a bond without stereo gets StereoE from perceiveAromaticity. A bond
// already set to StereoEither says its geometry is open on purpose, and the drawing must not
// override that.
TEST(OEMoleculeBridge, EitherBondStaysEitherOthersGetTheToolkitValue)
{
    for (int preset : {corvane::NoEZStereo, corvane::StereoEither}) {
        SCOPED_TRACE(preset);
        Drawing d;
        BondPtr doubleBond = transButene(d);
        doubleBond->setDoubleBondStereo(static_cast<corvane::EZStereoChemistry>(preset));
        OEMoleculeBridge bridge(d.molecule.get());
        bridge.perceiveAromaticity();
        EXPECT_EQ(doubleBond->doubleBondStereo(),
                  preset == corvane::StereoEither ? corvane::StereoEither : corvane::StereoE);
    }
}

TEST(OEMoleculeBridge, StereoCentresFromTheDrawing)
{
    const corvane::MoleculePtr molecule = moleculeFromSmiles("N[C@@H](C)C(=O)O");
    ASSERT_TRUE(molecule);
    // Labels and centres from the SMILES are removed first, so what is found afterwards has to
    // come from the positions and wedges of the drawing.
    for (const AtomPtr& atom : molecule->atoms())
        atom->setCipLabel(corvane::NoCipLabel);
    molecule->clearStereoCentres();
    ASSERT_TRUE(perceiveStereoCentres(*molecule));
    // The structure is alanine with one centre. The count of 1 makes sure that the label is found
    // and that no other atom gets one.
    int labelled = 0;
    for (const AtomPtr& atom : molecule->atoms())
        if (atom->cipLabel() != corvane::NoCipLabel) {
            ++labelled;
            EXPECT_EQ(atom->cipLabel(), corvane::CipS);
            EXPECT_TRUE(molecule->hasStereoCentre(atom));
        }
    EXPECT_EQ(labelled, 1);
}

TEST(OEMoleculeBridge, StereoCentresNeedAPosition)
{
    Drawing d;
    AtomPtr c = d.atom(6);
    AtomPtr f = d.atom(9);
    d.bond(c, f);
    // The label is a marker: it is still CipR if the molecule was not processed, and it is gone
    // once it was. With no position at all the function returns false and touches nothing.
    c->setCipLabel(corvane::CipR);
    EXPECT_FALSE(perceiveStereoCentres(*d.molecule));
    EXPECT_EQ(c->cipLabel(), corvane::CipR);

    // One atom without a position: processed, that atom gets no stereo.
    f->setPosition(corvane::XYCoordinate(0, 1));
    EXPECT_TRUE(perceiveStereoCentres(*d.molecule));
    EXPECT_EQ(c->cipLabel(), corvane::NoCipLabel);
}

// The first carbon has one bond and two hydrogens and lacks one; the second is complete with
// three; the single carbon has five, one too many. One hydrogen is added and one removed, so the
// net count is 0 although two atoms changed.
TEST(OEMoleculeBridge, CompleteHydrogens)
{
    Drawing d;
    AtomPtr c1 = d.atom(6, 0, 0);
    AtomPtr c2 = d.atom(6, 1, 0);
    AtomPtr methane = d.atom(6, 5, 5);
    d.bond(c1, c2);
    d.hydrogens(c1, 2);
    d.hydrogens(c2, 3);
    d.hydrogens(methane, 5);
    OEMoleculeBridge bridge(d.molecule.get());
    const HydrogenEdit edit = bridge.completeHydrogens();
    EXPECT_EQ(edit.added.size(), 1u);
    EXPECT_EQ(edit.removed.size(), 1u);
    EXPECT_EQ(edit.netCount(), 0);
    // The complete carbon must not be listed. The changed atoms are the heavy atoms whose
    // hydrogens were edited, in the order they have in the molecule, not the hydrogens themselves.
    ASSERT_EQ(edit.changed.size(), 2u);
    EXPECT_EQ(edit.changed[0], c1);
    EXPECT_EQ(edit.changed[1], methane);
    EXPECT_EQ(d.molecule->hydrogenNeighbourCountOf(c1, 1), 3);
    EXPECT_EQ(d.molecule->hydrogenNeighbourCountOf(methane, 1), 4);
    // The edit changes the atoms of the molecule, so a toolkit molecule built before it would no
    // longer match; the bridge holds none afterwards.
    EXPECT_FALSE(bridge.toolkitMolecule());
}

TEST(OEMoleculeBridge, CompleteHydrogensKeepsAromaticBonds)
{
    Drawing d = kekuleBenzene();
    OEMoleculeBridge perception(d.molecule.get());
    perception.perceiveAromaticBonds();
    // A second bridge does the edit, so the aromatic types can survive only on the molecule's own
    // bonds and not in the state of the bridge that perceived them.
    OEMoleculeBridge bridge(d.molecule.get());
    const HydrogenEdit edit = bridge.completeHydrogens();
    EXPECT_EQ(edit.added.size(), 6u);
    // The loop runs over the new C-H bonds too, so a count of 6 shows both that the ring bonds
    // kept their types and that no new bond was marked aromatic.
    int aromatic = 0;
    for (const BondPtr& bond : d.molecule->bonds())
        aromatic += bond->isAromaticType() ? 1 : 0;
    EXPECT_EQ(aromatic, 6);
    EXPECT_EQ(countHydrogens(*d.molecule), 6);
}

// The carbon has the oxygen and one hydrogen and needs two more. The oxygen lacks a hydrogen too,
// but it was not asked for, so it must not appear among the changed atoms.
TEST(OEMoleculeBridge, HydrogenEditOfOneAtom)
{
    Drawing d;
    AtomPtr o = d.atom(8, 0, 0);
    AtomPtr c = d.atom(6, 1, 0);
    d.bond(o, c);
    d.hydrogens(c, 1);
    OEMoleculeBridge bridge(d.molecule.get());
    const HydrogenEdit edit = bridge.hydrogenEdit(c);
    EXPECT_EQ(edit.added.size(), 2u);
    EXPECT_TRUE(edit.removed.empty());
    ASSERT_EQ(edit.changed.size(), 1u);
    EXPECT_EQ(edit.changed[0], c);
    EXPECT_EQ(d.molecule->hydrogenNeighbourCountOf(c, 1), 3);
}

// The hydrogen is bonded to two borons. The edit lists both borons under removed, yet the molecule
// keeps its three atoms and two bonds, so here the list is no proof that atoms were deleted.
TEST(OEMoleculeBridge, HydrogenEditOfABridgingHydrogenChangesNothing)
{
    Drawing d;
    AtomPtr b1 = d.atom(5, 0, 0);
    AtomPtr b2 = d.atom(5, 2, 0);
    AtomPtr h = d.atom(1, 1, 1);
    d.bond(b1, h);
    d.bond(h, b2);
    OEMoleculeBridge bridge(d.molecule.get());
    const HydrogenEdit edit = bridge.hydrogenEdit(h);
    ASSERT_EQ(edit.removed.size(), 2u);
    EXPECT_EQ(edit.removed[0], b1);
    EXPECT_EQ(edit.removed[1], b2);
    EXPECT_TRUE(edit.added.empty());
    EXPECT_EQ(d.molecule->atomCount(), 3u);
    EXPECT_EQ(d.molecule->bondCount(), 2u);
}

TEST(OEMoleculeBridge, SyncFollowsAtomsAndCharges)
{
    Drawing d;
    AtomPtr n = d.atom(7, 0, 0);
    AtomPtr c = d.atom(6, 1, 0);
    d.bond(n, c);
    OEMoleculeBridge bridge(d.molecule.get());
    bridge.ensureToolkitMolecule();
    // The address of the first toolkit molecule is kept to show that a second ensure call reuses
    // it while nothing has changed, and does not build another.
    const auto* built = bridge.toolkitMolecule().get();
    EXPECT_TRUE(bridge.isInSync(*d.molecule));
    bridge.ensureToolkitMolecule();
    EXPECT_EQ(bridge.toolkitMolecule().get(), built);
    n->setFormalCharge(1);
    EXPECT_FALSE(bridge.isInSync(*d.molecule));
    // The charge is put back so that the next mismatch is due to the deleted toolkit atom alone.
    n->setFormalCharge(0);
    bridge.toolkitMolecule()->deleteAtom(bridge.toolkitAtomFor(c));
    EXPECT_FALSE(bridge.isInSync(*d.molecule));
    // Building again replaces the toolkit molecule that lost an atom. After that the change is
    // made on the other side, by removing the atom from the molecule, and this too must be
    // noticed.
    bridge.ensureToolkitMolecule();
    EXPECT_TRUE(bridge.isInSync(*d.molecule));
    d.molecule->removeAtom(c);
    EXPECT_FALSE(bridge.isInSync(*d.molecule));
}

// Nitrogen and carbon start on the same point and the oxygen has none, so a layout that kept any
// of the old coordinates would fail. The structure has no stereocentre, so the old wedge must be
// cleared and no new one is needed.
TEST(GenerateDepiction, ReplacesEveryPositionAndWedge)
{
    Drawing d;
    AtomPtr n = d.atom(7, 10, 10);
    AtomPtr c = d.atom(6, 10, 10);
    AtomPtr o = d.atom(8);
    BondPtr nc = d.bond(n, c, Bond::Single, Bond::SolidNarrowAtSource);
    d.bond(c, o);
    d.hydrogens(n, 2);
    ASSERT_TRUE(generate2DDepiction(*d.molecule));
    EXPECT_EQ(nc->wedge(), Bond::PlainWedge);
    EXPECT_TRUE(n->position().isDefined());
    EXPECT_TRUE(o->position().isDefined());
    EXPECT_TRUE(n->position().differs(c->position()));
    EXPECT_FALSE(n->position() == corvane::XYCoordinate(10, 10));
    EXPECT_EQ(d.molecule->originKind(), 2u);
    // Hydrogens of nitrogen are drawn.
    for (const AtomPtr& atom : d.molecule->atoms()) {
        if (corvane::isHydrogenAtom(atom)) {
            EXPECT_TRUE(atom->position().isDefined());
        }
    }
}

TEST(GenerateDepiction, ShowsTheCentresOfTheMolecule)
{
    const corvane::MoleculePtr molecule = moleculeFromSmiles("C[C@H](O)[C@@H](C)Cl");
    ASSERT_TRUE(molecule);
    // The same options value is used before and after, so the two strings can differ only if the
    // structure or its stereo does.
    const std::string before = moleculeToSmiles(molecule, 125);
    ASSERT_TRUE(generate2DDepiction(*molecule));
    ASSERT_GE(molecule->wedgedBondCount(), 1u);
    // With labels and centres cleared, the new positions and wedges are all that is left to tell
    // the configuration. A wedge drawn the wrong way round would give another SMILES.
    for (const AtomPtr& atom : molecule->atoms())
        atom->setCipLabel(corvane::NoCipLabel);
    molecule->clearStereoCentres();
    ASSERT_TRUE(perceiveStereoCentres(*molecule));
    EXPECT_EQ(moleculeToSmiles(molecule, 125), before);
}

// Carbon and oxygen start on one point, and the unbonded hydrogen has no neighbour to be placed
// around. Unlike the depiction, which may leave carbon hydrogens out, this layout has to place all
// seven atoms.
TEST(GenerateCoordinates, PlacesEveryAtomHydrogensIncluded)
{
    Drawing d;
    AtomPtr c = d.atom(6, 3, 3);
    AtomPtr o = d.atom(8, 3, 3);
    BondPtr co = d.bond(c, o, Bond::Single, Bond::SolidNarrowAtSource);
    d.hydrogens(c, 3);
    d.hydrogens(o, 1);
    AtomPtr lone = d.atom(1);
    ASSERT_TRUE(generate2DCoordinates(*d.molecule));
    EXPECT_EQ(co->wedge(), Bond::PlainWedge);
    const std::vector<AtomPtr> atoms = d.molecule->atoms();
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        ASSERT_TRUE(atoms[i]->position().isDefined()) << i;
        // The inner loop stops before i, so each pair is measured once and both positions have
        // already been checked as defined.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(corvane::distanceBetween(atoms[i]->position(), atoms[j]->position()), 0.5f)
                << i << " " << j;
    }
    EXPECT_TRUE(lone->position().isDefined());
}

TEST(PlaceHydrogenAtoms, PlacesOnlyUnpositionedHydrogens)
{
    Drawing d;
    AtomPtr o = d.atom(8, 0, 0);
    AtomPtr c = d.atom(6, 1.5f, 0);
    d.bond(o, c);
    d.hydrogens(o, 1);
    // The drawing appends hydrogens at the end, so the last atom is the one just added to the
    // oxygen.
    const AtomPtr h = d.molecule->atoms().back();
    ASSERT_TRUE(placeHydrogenAtoms(*d.molecule));
    ASSERT_TRUE(h->position().isDefined());
    // The oxygen has one neighbour at x = 1.5, so the hydrogen goes to the opposite side at the
    // same distance, x = -1.5. The second call finds nothing left to place, returns false and must
    // not move it.
    EXPECT_NEAR(h->position().x(), -1.5f, 1e-4);
    EXPECT_FALSE(placeHydrogenAtoms(*d.molecule));
    EXPECT_NEAR(h->position().x(), -1.5f, 1e-4);
}

// Hydrogens of carbons stay implicit in the toolkit and get no position; a hydrogen whose
// heavy neighbour has no position is placed around the toolkit's layout of it.
TEST(PlaceHydrogenAtoms, NeedsTheLayoutOnlyForAtomsWithoutPositions)
{
    // All hydrogens here belong to a carbon, so nothing is placed and the result is false. The
    // loop expects a position on the carbon alone.
    Drawing methane;
    methane.hydrogens(methane.atom(6, 0, 0), 4);
    EXPECT_FALSE(placeHydrogenAtoms(*methane.molecule));
    for (const AtomPtr& atom : methane.molecule->atoms())
        EXPECT_EQ(atom->position().isDefined(), atom->elementType() == 6);

    Drawing methanol;
    AtomPtr c = methanol.atom(6, 0, 0);
    AtomPtr o = methanol.atom(8);
    methanol.bond(c, o);
    methanol.hydrogens(o, 1);
    const AtomPtr h = methanol.molecule->atoms().back();
    ASSERT_TRUE(placeHydrogenAtoms(*methanol.molecule));
    EXPECT_TRUE(h->position().isDefined());
    // The layout lends the oxygen a place just for working out where its hydrogen goes; the oxygen
    // itself must stay without a position.
    EXPECT_FALSE(o->position().isDefined());
}

TEST(HydrogenEditRecord, MergeSkipsAtomsAlreadyListed)
{
    AtomPtr a = corvane::makeSharedAtom(corvane::Atom(1));
    AtomPtr b = corvane::makeSharedAtom(corvane::Atom(1));
    HydrogenEdit first;
    first.added = {a};
    HydrogenEdit second;
    second.added = {a, b};
    // The atom a is in both lists of the second edit. Duplicates are skipped within a list and not
    // across the two, so a stays in added and also enters removed, and the net count is 2 - 1 = 1.
    second.removed = {a};
    first.merge(second);
    EXPECT_EQ(first.added, (std::vector<AtomPtr>{a, b}));
    EXPECT_EQ(first.removed, (std::vector<AtomPtr>{a}));
    EXPECT_EQ(first.netCount(), 1);
}
