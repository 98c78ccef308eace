// The toolkit molecule's records: handles, hydrogen suppression and completion, stereo values
// relative to neighbour lists, reading and writing.

#include "toolkit/ToolkitMolecule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace toolkit;

namespace {

/// Bromochlorofluoromethane with an explicit hydrogen: atoms C, F, Cl, Br, H.
struct Halomethane
{
    // Members are initialised in declaration order, so the molecule has to stay above the handles
    // that are made from it. The same order gives the atoms their indices, from 0 for the carbon
    // to 4 for the hydrogen, and the suppression test relies on that 4. The handles are plain
    // pointers, so a copied Halomethane would still point at the atoms of the original.
    ToolkitMolecule molecule;
    ToolkitAtom* c = molecule.newAtom(6);
    ToolkitAtom* f = molecule.newAtom(9);
    ToolkitAtom* cl = molecule.newAtom(17);
    ToolkitAtom* br = molecule.newAtom(35);
    ToolkitAtom* h = molecule.newAtom(1);

    Halomethane()
    {
        for (ToolkitAtom* ligand : {f, cl, br, h})
            molecule.newBond(c, ligand, 1);
    }
};

} // namespace

TEST(ToolkitStereoConventions, ClockwiseFromLowestPriorityIsR)
{
    // Looking from H, F -> Cl -> Br clockwise: from the far side Br -> Cl -> F turns clockwise.
    Halomethane m;
    ASSERT_TRUE(m.c->setStereo({m.h, m.f, m.cl, m.br}, AtomStereo::Clockwise));
    EXPECT_EQ(m.molecule.cipStereo(m.c), AtomCip::R);

    // One swap exchanges the values; a cyclic shift of four is odd; three even swaps keep it.
    EXPECT_EQ(m.c->stereo({m.f, m.h, m.cl, m.br}), AtomStereo::Anticlockwise);
    // From {h, f, cl, br}, moving h to the end takes three swaps, so the value turns to
    // Anticlockwise. In the next line h stays first and the other three rotate, which is two
    // swaps, so Clockwise stays.
    EXPECT_EQ(m.c->stereo({m.f, m.cl, m.br, m.h}), AtomStereo::Anticlockwise);
    EXPECT_EQ(m.c->stereo({m.h, m.cl, m.br, m.f}), AtomStereo::Clockwise);
    // A list of three leaves out its fourth neighbour, which is taken last.
    EXPECT_EQ(m.c->stereo({m.f, m.cl, m.br}), AtomStereo::Anticlockwise);
    // Here br is left out and taken last, which gives {h, f, cl, br}, the very order that was set.
    // In the line before, h was the one left out, which gives the odd order {f, cl, br, h}.
    EXPECT_EQ(m.c->stereo({m.h, m.f, m.cl}), AtomStereo::Clockwise);

    ASSERT_TRUE(m.c->setStereo({m.h, m.f, m.cl, m.br}, AtomStereo::Anticlockwise));
    EXPECT_EQ(m.molecule.cipStereo(m.c), AtomCip::S);
}

// Each rejected call breaks one rule: an atom not bonded to the centre, a neighbour named twice, a
// list of only two, and a value that is no stereo value. They run before any valid call, so the
// check on hasStereoSpecified shows that a rejected call leaves nothing behind.
TEST(ToolkitStereoConventions, StereoListsMustBeDistinctNeighbours)
{
    Halomethane m;
    ToolkitAtom* stranger = m.molecule.newAtom(8);
    EXPECT_FALSE(m.c->setStereo({m.f, m.cl, stranger}, AtomStereo::Clockwise));
    EXPECT_FALSE(m.c->setStereo({m.f, m.f, m.cl}, AtomStereo::Clockwise));
    EXPECT_FALSE(m.c->setStereo({m.f, m.cl}, AtomStereo::Clockwise));
    EXPECT_FALSE(m.c->setStereo({m.f, m.cl, m.br}, 7));
    EXPECT_FALSE(m.c->hasStereoSpecified());
    ASSERT_TRUE(m.c->setStereo({m.f, m.cl, m.br}, AtomStereo::Clockwise));
    // Reading is as strict as writing: a list with an atom that is not a neighbour gives None,
    // even though the centre has stereo by now.
    EXPECT_EQ(m.c->stereo({m.f, m.cl, stranger}), AtomStereo::None);
}

TEST(ToolkitStereoConventions, WedgeTowardViewerReadsAsDrawn)
{
    // F up toward the viewer (solid wedge, narrow end at C), Cl lower left, Br lower right,
    // the hydrogen implicit and behind: (R)-bromochlorofluoromethane.
    ToolkitMolecule molecule;
    ToolkitAtom* c = molecule.newAtom(6);
    ToolkitAtom* f = molecule.newAtom(9);
    ToolkitAtom* cl = molecule.newAtom(17);
    ToolkitAtom* br = molecule.newAtom(35);
    c->setCoordinates(0, 0, 0);
    f->setCoordinates(0, 1, 0);
    cl->setCoordinates(-0.87, -0.5, 0);
    br->setCoordinates(0.87, -0.5, 0);
    // The bond begins at F, yet the narrow end is at C. That is why setWedge is given the atom:
    // the narrow end does not have to be the bond's begin atom.
    ToolkitBond* wedge = molecule.newBond(f, c, 1);
    molecule.newBond(c, cl, 1);
    molecule.newBond(c, br, 1);
    // Only three neighbours are drawn. This hydrogen is the fourth, which the list {f, cl, br}
    // leaves out and which therefore counts as last.
    c->setImplicitHydrogenCount(1);
    molecule.setDimension(2);
    ASSERT_TRUE(wedge->setWedge(WedgeMark::Solid, c));

    ASSERT_TRUE(molecule.perceiveStereoFromWedges());
    // As drawn, F at the top, Cl lower left and Br lower right run anticlockwise for the viewer,
    // who looks from the side away from the hydrogen. Read the other way, Br to Cl to F runs
    // clockwise, hence R.
    EXPECT_EQ(c->stereo({f, cl, br}), AtomStereo::Anticlockwise);
    EXPECT_EQ(molecule.cipStereo(c), AtomCip::R);

    // The centre already has stereo from the first perception. The S below shows that a second
    // perception replaces it instead of keeping the old value.
    wedge->setWedge(WedgeMark::Hashed, c);
    ASSERT_TRUE(molecule.perceiveStereoFromWedges());
    EXPECT_EQ(molecule.cipStereo(c), AtomCip::S);
}

TEST(ToolkitStereoConventions, KnownLabelsOfStereoSmiles)
{
    struct Case
    {
        const char* smiles;
        int atomCip;
        int bondCip;
    };
    // Alanine and cysteine are written with the same @@ and the same neighbour order but get
    // different labels. In cysteine the CH2S carbon outranks the carboxyl carbon, since S ranks
    // above O, while the methyl of alanine ranks below it.
    const Case cases[] = {
        {"N[C@@H](C)C(=O)O", AtomCip::S, BondCip::None},  // L-alanine
        {"N[C@H](C)C(=O)O", AtomCip::R, BondCip::None},   // D-alanine
        {"N[C@@H](CS)C(=O)O", AtomCip::R, BondCip::None}, // L-cysteine
        {"CC[C@@H](C)O", AtomCip::R, BondCip::None},      // (R)-butan-2-ol
        {"O[C@@H](F)Cl", AtomCip::S, BondCip::None},
        {"F/C=C/F", AtomCip::None, BondCip::E},
        {"F/C=C\\F", AtomCip::None, BondCip::Z},
        {"C/C=C/C", AtomCip::None, BondCip::E},
        {"Cl/C(F)=C/Br", AtomCip::None, BondCip::E},
        {"Cl/C(F)=C\\Br", AtomCip::None, BondCip::Z},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        ToolkitMolecule molecule;
        ASSERT_TRUE(molecule.readSmiles(c.smiles));
        // The loops keep the label of the last atom or bond with stereo, so a case may hold at
        // most one stereo atom and one stereo bond. Where there is none, the starting None is what
        // gets compared.
        int atomCip = AtomCip::None;
        for (const ToolkitAtom* atom : molecule.atoms())
            if (atom->hasStereoSpecified())
                atomCip = molecule.cipStereo(atom);
        int bondCip = BondCip::None;
        for (const ToolkitBond* bond : molecule.bonds())
            if (bond->hasStereoSpecified())
                bondCip = molecule.cipStereo(bond);
        EXPECT_EQ(atomCip, c.atomCip);
        EXPECT_EQ(bondCip, c.bondCip);
    }
}

// Readers of one const molecule on several threads: the first to find the kept values stale
// rebuilds them, none reads values another frees, and every reader gets the labels one reader
// alone gets.
TEST(ToolkitStereoConventions, ReadersOnThreadsShareTheKeptLabels)
{
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readSmiles("N[C@@H](C)C(=O)O.F/C=C/F.CC[C@@H](C)O.Cl/C(F)=C\\Br"));
    // Atom labels come first, then bond labels, in the molecule's own order, so two results can be
    // compared as whole vectors.
    const auto labels = [&molecule] {
        std::vector<int> values;
        for (const ToolkitAtom* atom : molecule.atoms())
            values.push_back(molecule.cipStereo(atom));
        for (const ToolkitBond* bond : molecule.bonds())
            values.push_back(molecule.cipStereo(bond));
        return values;
    };
    const std::vector<int> alone = labels();
    // Eight readers may count at once, so the counter is atomic. The threads only count, and the
    // one expectation is checked after they have all been joined.
    std::atomic<int> differing = 0;
    for (int round = 0; round < 100; ++round) {
        // This makes the kept labels stale again, so every round starts with readers competing to
        // rebuild them. It changes the molecule and so has to run while no reader does: after the
        // joins of the last round and before the new threads start.
        molecule.touch();
        std::vector<std::thread> readers;
        for (int reader = 0; reader < 8; ++reader)
            readers.emplace_back([&] {
                if (labels() != alone)
                    ++differing;
            });
        for (std::thread& reader : readers)
            reader.join();
    }
    EXPECT_EQ(differing, 0);
}

TEST(ToolkitStereoConventions, BondStereoRelativeToNeighbourPair)
{
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readSmiles("F/C(Cl)=C/F"));
    ToolkitBond* doubleBond = nullptr;
    for (ToolkitBond* bond : molecule.bonds())
        if (bond->order() == 2)
            doubleBond = bond;
    ASSERT_NE(doubleBond, nullptr);
    ToolkitAtom* f1 = molecule.atomAt(0);
    ToolkitAtom* cl = molecule.atomAt(2);
    ToolkitAtom* f2 = molecule.atomAt(4);
    // The side of each neighbour matters below: setStereo takes a neighbour of the begin atom
    // first and one of the end atom second, so (cl, f2) is accepted and (f2, cl) is refused.
    // Reading with stereo takes the pair either way round.
    ASSERT_EQ(doubleBond->begin(), molecule.atomAt(1));
    EXPECT_EQ(doubleBond->stereo(f1, f2), BondStereo::Trans);
    EXPECT_EQ(doubleBond->stereo(cl, f2), BondStereo::Cis);
    EXPECT_EQ(doubleBond->stereo(f2, cl), BondStereo::Cis);
    // Both atoms sit on the same end of the double bond, so there is no cis or trans between them.
    EXPECT_EQ(doubleBond->stereo(f1, cl), BondStereo::None);

    // F and Cl lie on opposite sides of their carbon, so setting Cl trans to the far F makes the
    // first F cis to it.
    ASSERT_TRUE(doubleBond->setStereo(cl, f2, BondStereo::Trans));
    EXPECT_EQ(doubleBond->stereo(f1, f2), BondStereo::Cis);
    EXPECT_FALSE(doubleBond->setStereo(f2, cl, BondStereo::Trans));
}

TEST(ToolkitHydrogens, SuppressionKeepsHandlesAndStereo)
{
    Halomethane m;
    ASSERT_TRUE(m.c->setStereo({m.h, m.f, m.cl, m.br}, AtomStereo::Clockwise));
    // The handle h stays readable after its atom is suppressed and keeps its index, while
    // atomCount drops from 5 to 4. The hydrogen moves into the implicit count, so the total stays
    // 1 and the label stays R.
    m.molecule.suppressHydrogens(m.c, {});
    EXPECT_TRUE(m.h->isDeleted());
    EXPECT_EQ(m.h->index(), 4u);
    EXPECT_EQ(m.molecule.atomCount(), 4u);
    EXPECT_EQ(m.c->implicitHydrogenCount(), 1);
    EXPECT_EQ(m.c->degree(), 3);
    EXPECT_EQ(m.c->totalHydrogenCount(), 1);
    EXPECT_EQ(m.molecule.cipStereo(m.c), AtomCip::R);
    // This is the value the same list of three gives while the hydrogen is still an atom: explicit
    // or implicit, the hydrogen is the one left out and taken last.
    EXPECT_EQ(m.c->stereo({m.f, m.cl, m.br}), AtomStereo::Anticlockwise);

    m.molecule.makeHydrogensExplicit(m.c);
    EXPECT_EQ(m.c->implicitHydrogenCount(), 0);
    EXPECT_EQ(m.molecule.atomCount(), 5u);
    EXPECT_EQ(m.molecule.cipStereo(m.c), AtomCip::R);
}

TEST(ToolkitHydrogens, DoubleBondStereoMovesOffASuppressedHydrogen)
{
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readSmiles("FC=CF"));
    ToolkitAtom* f1 = molecule.atomAt(0);
    ToolkitAtom* c1 = molecule.atomAt(1);
    ToolkitAtom* f2 = molecule.atomAt(3);
    molecule.makeHydrogensExplicit(c1);
    // The four heavy atoms hold the indices 0 to 3, so the hydrogen just added to c1 is atom 4.
    ToolkitAtom* h = molecule.atomAt(4);
    ASSERT_TRUE(h && h->isHydrogen());
    ToolkitBond* doubleBond = molecule.bondBetween(c1, molecule.atomAt(2));
    ASSERT_TRUE(doubleBond->setStereo(h, f2, BondStereo::Trans));
    molecule.suppressHydrogens(c1, {});
    EXPECT_TRUE(h->isDeleted());
    // The stereo was set relative to h, which is gone. The other neighbour of c1 takes its place
    // on the opposite side, so h trans to f2 becomes f1 cis to f2.
    EXPECT_EQ(doubleBond->stereo(f1, f2), BondStereo::Cis);
    EXPECT_EQ(molecule.cipStereo(doubleBond), BondCip::Z);
}

TEST(ToolkitHydrogens, SuppressionOptions)
{
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readSmiles("[H]OC([H])([H])[2H]"));
    const std::size_t before = molecule.atomCount();
    molecule.suppressHydrogens({true, false, true});
    // The carbon's two plain hydrogens go; the hydroxyl and the deuterium stay.
    EXPECT_EQ(molecule.atomCount(), before - 2);
    // With all three options off, the hydroxyl hydrogen and the deuterium go as well, which leaves
    // the carbon and the oxygen.
    molecule.suppressHydrogens({false, false, false});
    EXPECT_EQ(molecule.atomCount(), 2u);
}

TEST(ToolkitHydrogens, ImplicitCountsFromDefaultValences)
{
    ToolkitMolecule molecule;
    ToolkitAtom* c = molecule.newAtom(6);
    ToolkitAtom* n = molecule.newAtom(7);
    ToolkitAtom* o = molecule.newAtom(8);
    molecule.newBond(c, n, 2);
    o->setFormalCharge(-1);
    molecule.assignImplicitHydrogens();
    // Default valence less bond orders, adjusted for charge: carbon 4 - 2 = 2, nitrogen 3 - 2 = 1,
    // and the unbonded O- 2 - 1 = 1. The connection count of the carbon is its one neighbour plus
    // two hydrogens, 3.
    EXPECT_EQ(c->implicitHydrogenCount(), 2);
    EXPECT_EQ(n->implicitHydrogenCount(), 1);
    EXPECT_EQ(o->implicitHydrogenCount(), 1);
    EXPECT_EQ(c->connectionCount(), 3);
}

TEST(ToolkitIo, SmilesKeepsKekuleOrdersBesideAromaticFlags)
{
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readSmiles("c1ccccc1"));
    int singles = 0;
    int doubles = 0;
    for (const ToolkitBond* bond : molecule.bonds()) {
        EXPECT_TRUE(bond->isAromatic());
        // The integer type is 5 for each aromatic bond, whereas order still tells the single from
        // the double bonds of the Kekulé form.
        EXPECT_EQ(bond->integerType(), 5);
        singles += bond->order() == 1;
        doubles += bond->order() == 2;
    }
    EXPECT_EQ(singles, 3);
    EXPECT_EQ(doubles, 3);
    for (const ToolkitAtom* atom : molecule.atoms())
        EXPECT_EQ(atom->implicitHydrogenCount(), 1);
}

TEST(ToolkitIo, BadTextGivesEmptyMolecule)
{
    // The string with the zero byte needs its explicit length of 3, or it would end after the
    // first C and be valid. The next one is over three million characters long, and the last is a
    // ring of five aromatic carbons, an odd number that cannot be paired into double bonds.
    const std::string cases[] = {"",
                                 "not a smiles",
                                 "C1CC",
                                 "((((",
                                 "[Xx]",
                                 "C(C",
                                 std::string("C\0C", 3),
                                 std::string(3 << 20, 'C'),
                                 "c1cccc1"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        ToolkitMolecule molecule;
        EXPECT_FALSE(molecule.readSmiles(text));
        EXPECT_EQ(molecule.atomCount(), 0u);
        EXPECT_FALSE(molecule.readMolfile(text));
        EXPECT_EQ(molecule.atomCount(), 0u);
        EXPECT_EQ(molecule.writeSmiles(0x7f), "");
    }
}

TEST(ToolkitIo, LongChainsAndOddSmilesDoNotCrash)
{
    // The two long texts stress different things: 5000 atoms in a row, and 501 atoms with branches
    // nested 500 deep. The short ones have no heavy atom or no element at all.
    const std::string chain = std::string(5000, 'C');
    std::string branches;
    for (int i = 0; i < 500; ++i)
        branches += "C(";
    branches += "C";
    for (int i = 0; i < 500; ++i)
        branches += ")";
    for (const std::string& text : {chain, branches, std::string("[H][H]"), std::string("*")}) {
        SCOPED_TRACE(text.substr(0, 20));
        ToolkitMolecule molecule;
        ASSERT_TRUE(molecule.readSmiles(text));
        EXPECT_FALSE(molecule.writeSmiles(SmilesFlag::Canonical).empty());
    }
}

TEST(ToolkitIo, MolfileWedgesKeepTheirNarrowEnd)
{
    // (R)-bromochlorofluoromethane drawn with the wedge written from F to C: the narrow end is
    // the bond's first atom, F, so C carries no stereo from it.
    const std::string molfile =
        "\n  test\n\n"
        "  4  3  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    0.0000    1.0000    0.0000 F   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "   -0.8700   -0.5000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    0.8700   -0.5000    0.0000 Br  0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  1\n"
        "  1  3  1  0\n"
        "  1  4  1  0\n"
        "M  END\n";
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readMolfile(molfile));
    EXPECT_EQ(molecule.dimension(), 2);
    ASSERT_EQ(molecule.atomCount(), 4u);
    // The bond line reads 1 2 1 1, so its first atom is the carbon, atom 0 here, and the narrow
    // end lies there. The label R is there without a call of perceiveStereoFromWedges, so reading
    // the molfile already perceives stereo from its wedges.
    ToolkitBond* wedge = molecule.bondBetween(molecule.atomAt(0), molecule.atomAt(1));
    ASSERT_NE(wedge, nullptr);
    EXPECT_EQ(wedge->wedgeMark(), WedgeMark::Solid);
    EXPECT_EQ(wedge->narrowEnd(), molecule.atomAt(0));
    EXPECT_EQ(molecule.cipStereo(molecule.atomAt(0)), AtomCip::R);
    EXPECT_TRUE(molecule.atomAt(2)->coordinates().found);
    EXPECT_DOUBLE_EQ(molecule.atomAt(2)->coordinates().x, -0.87);
    EXPECT_EQ(molecule.atomAt(0)->implicitHydrogenCount(), 1);
}

TEST(ToolkitIo, MolfileAromaticBondsWaitForKekulization)
{
    std::string molfile = "\n  test\n\n  6  6  0  0  0  0  0  0  0  0999 V2000\n";
    for (int i = 0; i < 6; ++i)
        molfile += "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
    for (int i = 1; i <= 6; ++i) {
        char line[32];
        // The remainder closes the ring: for i = 6 the second atom is 6 % 6 + 1 = 1.
        std::snprintf(line, sizeof line, "%3d%3d  4  0\n", i, i % 6 + 1);
        molfile += line;
    }
    molfile += "M  END\n";
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readMolfile(molfile));
    for (const ToolkitBond* bond : molecule.bonds()) {
        // A bond of type 4 in the file gets the integer type 5 but no aromatic flag, unlike the
        // bonds read from SMILES above.
        EXPECT_EQ(bond->integerType(), 5);
        EXPECT_FALSE(bond->isAromatic());
    }
    // The hydrogen counts have to be set before kekulize. With one hydrogen and two ring bonds,
    // each carbon has one valence left for a double bond, and six such carbons pair into three.
    for (ToolkitAtom* atom : molecule.atoms())
        atom->setImplicitHydrogenCount(1);
    ASSERT_TRUE(molecule.kekulize());
    int doubles = 0;
    for (const ToolkitBond* bond : molecule.bonds())
        doubles += bond->order() == 2;
    EXPECT_EQ(doubles, 3);
}

TEST(ToolkitIo, SmilesWriterFlags)
{
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readSmiles("[CH3:7][C@H](N)c1ccccc1"));
    const unsigned int isomeric = SmilesFlag::Canonical | SmilesFlag::Isotopes |
                                  SmilesFlag::AtomStereo | SmilesFlag::BondStereo |
                                  SmilesFlag::FoldHydrogens | SmilesFlag::Aromatic;
    EXPECT_EQ(molecule.writeSmiles(isomeric), "C[C@H](N)c1ccccc1");
    // Atom maps take part in the canonical order, so the text now starts at N. The @ stays because
    // going from C, H, N, phenyl to N, H, phenyl, C takes two swaps, so it is the same centre.
    EXPECT_EQ(molecule.writeSmiles(isomeric | SmilesFlag::AtomMaps), "N[C@H](c1ccccc1)[CH3:7]");
    EXPECT_EQ(molecule.writeSmiles(SmilesFlag::Canonical | SmilesFlag::Aromatic), "CC(N)c1ccccc1");
    EXPECT_EQ(molecule.writeSmiles(SmilesFlag::Canonical), "CC(N)C1=CC=CC=C1");
}
