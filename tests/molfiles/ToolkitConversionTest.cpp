// SMILES and molfile text through the toolkit, the molecule conversion in both directions, and
// the wedge codes taken from the toolkit's depiction. RDKit is the independent reference.

#include "molfiles/ToolkitConversion.h"

#include "../LargeStructures.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Hydrogens.h"
#include "molfiles/EitherStereo.h"
#include "molfiles/MolfileRecord.h"
#include "molfiles/MolfileWriter.h"
#include "molfiles/OEMoleculeBridge.h"
#include "toolkit/ToolkitMolecule.h"

#include <CIPLabeler/CIPLabeler.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using corvane::AtomPtr;
using corvane::BondPtr;
using corvane::MoleculePtr;

namespace {

constexpr unsigned int writerFlags = 125;

// Brings two SMILES of one molecule to the same text, so tests can compare structures regardless
// of atom order. Unreadable input comes back inside a marker, which shows the offending text in
// the failure message instead of dereferencing null.
std::string rdkitCanonical(const std::string& smiles)
{
    std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
    return mol ? RDKit::MolToSmiles(*mol) : std::string("<unreadable: ") + smiles + ">";
}

// Returns the first labelled atom in atom order, or an empty pointer. It identifies the centre
// only in molecules that have a single one, as alanine does.
AtomPtr atomWithCipLabel(const corvane::Molecule& molecule)
{
    for (const AtomPtr& atom : molecule.atoms())
        if (atom->cipLabel() != corvane::NoCipLabel)
            return atom;
    return {};
}

// The carbon sits at the origin with F on a solid wedge and its hydrogen implied. Several tests
// replace or cut parts of this text by exact spacing or length, so a change of its layout breaks
// them.
const std::string bromochlorofluoromethane =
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

} // namespace

TEST(MoleculeFromSmiles, AlanineGetsPositionsAndItsLabel)
{
    const MoleculePtr molecule = moleculeFromSmiles("N[C@@H](C)C(=O)O");
    ASSERT_TRUE(molecule);
    EXPECT_EQ(molecule->originKind(), 2u);
    const AtomPtr centre = atomWithCipLabel(*molecule);
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->elementType(), 6);
    EXPECT_EQ(centre->cipLabel(), corvane::CipS);
    EXPECT_TRUE(molecule->hasStereoCentre(centre));

    int wedges = 0;
    for (const BondPtr& bond : molecule->bonds())
        if (bond->wedge() != 0) {
            ++wedges;
            // The narrow end of every wedge must be the centre; a wedge narrow at a neighbour
            // would make a statement about the wrong atom.
            EXPECT_EQ(molecule->wedgeAtom(bond, 1), centre);
        }
    // The layout may mark the centre with more than one wedge, so only the minimum is fixed.
    EXPECT_GE(wedges, 1);

    const auto& graph = molecule->graph();
    for (std::size_t vertex = 0; vertex < molecule->atomCount(); ++vertex) {
        const AtomPtr& atom = graph[vertex];
        if (!corvane::isHydrogenAtom(atom)) {
            EXPECT_TRUE(atom->position().isDefined()) << vertex;
            continue;
        }
        // Hydrogens of N and O are drawn; those of carbons stay without a position, except the
        // placed stereo hydrogen.
        const AtomPtr parent = graph[*boost::adjacent_vertices(vertex, graph).first];
        // Taking the first neighbour relies on every hydrogen having a bond, as all those of
        // alanine do. The centre's own hydrogen falls through both branches: it may have a
        // position or not.
        if (parent->elementType() != 6) {
            EXPECT_TRUE(atom->position().isDefined());
        } else if (parent != centre) {
            EXPECT_TRUE(atom->position().isUndefined());
        }
    }
}

TEST(MoleculeFromSmiles, StereoSurvivesTheRoundTrip)
{
    // The list covers single and neighbouring centres, ring stereo, E/Z alone and next to a
    // centre, fused ring systems, and a centre whose hydrogens differ only by isotope, where
    // losing the 2H would lose the centre.
    const char* cases[] = {
        "N[C@@H](C)C(=O)O",
        "N[C@H](C)C(=O)O",
        "N[C@@H](CS)C(=O)O",
        "CC[C@@H](C)O",
        "O[C@@H](F)Cl",
        "F[C@](Cl)(Br)I",
        "C[C@H](O)[C@@H](C)O",
        "C[C@@H]1CC[C@H](C)CC1",
        "C[C@@H]1CCCC[C@H]1C",
        "O[C@H]1[C@H](O)[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O",
        "OC[C@H]1O[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O",
        "F/C=C/F",
        "F/C=C\\F",
        "C/C=C/C(=O)O",
        "Cl/C(F)=C/Br",
        "C/C=C/C=C\\C",
        "C/C=C/[C@@H](C)O",
        "CC(C)[C@@H]1CC[C@@H](C)C[C@H]1O",
        "N[C@@H](Cc1ccccc1)C(=O)O",
        "C[C@]12CC[C@H](O)CC1=CC[C@@H]1[C@@H]2CC[C@]2(C)[C@@H](O)CC[C@@H]12",
        "[2H][C@@H](C)O",
    };
    for (const char* smiles : cases) {
        SCOPED_TRACE(smiles);
        const MoleculePtr molecule = moleculeFromSmiles(smiles);
        ASSERT_TRUE(molecule);
        // Both sides pass through RDKit, so the toolkit may order atoms and place its @ and slash
        // marks differently, as long as the structure is the same.
        EXPECT_EQ(rdkitCanonical(moleculeToSmiles(molecule, writerFlags)), rdkitCanonical(smiles));
    }
}

TEST(MoleculeFromSmiles, OpenDoubleBondsStayOpen)
{
    // The depiction draws every double bond one way or the other; that is no E/Z.
    for (const char* smiles : {"CC=CC", "OC(=O)C=Cc1ccccc1", "CC(=Cc1ccc(O)cc1)C(=O)O"}) {
        SCOPED_TRACE(smiles);
        const MoleculePtr molecule = moleculeFromSmiles(smiles);
        ASSERT_TRUE(molecule);
        for (const BondPtr& bond : molecule->bonds())
            EXPECT_EQ(bond->doubleBondStereo(), corvane::NoEZStereo);
        EXPECT_EQ(rdkitCanonical(moleculeToSmiles(molecule, writerFlags)), rdkitCanonical(smiles));
    }
}

TEST(MoleculeFromSmiles, AgreesWithRDKitOnARealDataSet)
{
    const std::string path = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed (Debian package rdkit-data)";
    RDKit::SDMolSupplier supplier(path);
    int read = 0;
    while (!supplier.atEnd()) {
        std::unique_ptr<RDKit::ROMol> reference(supplier.next());
        // The supplier gives null for a record RDKit cannot read; there is no reference to compare
        // with, so it is skipped.
        if (!reference)
            continue;
        ++read;
        const std::string smiles = RDKit::MolToSmiles(*reference);
        SCOPED_TRACE(smiles);
        const MoleculePtr molecule = moleculeFromSmiles(smiles);
        ASSERT_TRUE(molecule);
        // The right side needs no second pass, since smiles was itself written by RDKit in
        // canonical form.
        EXPECT_EQ(rdkitCanonical(moleculeToSmiles(molecule, writerFlags)), smiles);
    }
    // Records may be skipped above, so this makes sure that a good part of the set was really
    // compared.
    EXPECT_GT(read, 100);
}

TEST(MoleculeFromSmiles, BadInputGivesNoMolecule)
{
    // Among these are a ring and a branch left open, an unknown element, and a five-membered
    // aromatic carbon ring with no Kekule form. The long text has 2 << 20 = 2,097,152 atoms. The
    // last needs its explicit length of 3: without it the string would end at the null and be
    // plain "C", a valid molecule.
    const std::string cases[] = {"",
                                 "garbage text",
                                 "C1CC",
                                 "C(",
                                 "[Zz]",
                                 "c1cccc1",
                                 std::string(2 << 20, 'C'),
                                 std::string("C\0C", 3)};
    for (const std::string& text : cases) {
        // The cut keeps the text of two million characters out of the failure message.
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_FALSE(moleculeFromSmiles(text));
        // None of these is a molfile either, so both readers get the whole list.
        EXPECT_FALSE(moleculeFromMolfile(text));
    }
}

TEST(MoleculeFromSmiles, StructuresOverTheAtomLimitAreRefusedBeforeTheToolkitReadsThem)
{
    // The limit counts the atoms the text writes, hydrogens in brackets included. Over it, the
    // refusal comes from the count alone: the texts of 15,465 atoms and of 2,000 benzenes took
    // the toolkit most of a minute and seconds to refuse.
    const std::size_t limit = maximumStructureAtoms();
    // The amide unit has 9 heavy atoms, so 1718 of them and the closing "CCC" make 15,462 + 3 =
    // 15,465. Each "[CH4]" counts as 5 atoms, so 401 of them make 2,005 although only 401 are
    // heavy. The small structure counts 10 and passes.
    const struct
    {
        const char* name;
        std::string text;
        bool read;
    } cases[] = {
        {"a chain one atom over", std::string(limit + 1, 'C'), false},
        {"15,465 atoms", varnextest::repeated("c1ccc(cc1)C(=O)N", 1718, "CCC"), false},
        {"2,000 benzenes", varnextest::repeated("c1ccccc1.", 1999, "c1ccccc1"), false},
        // 401 heavy atoms, which the toolkit alone would take.
        {"bracket hydrogens over the limit", varnextest::repeated("[CH4].", 400, "[CH4]"), false},
        {"a small structure", "[CH4].[NH4+]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const corvane::MoleculePtr molecule = moleculeFromSmiles(c.text);
        EXPECT_EQ(bool(molecule), c.read);
    }
}

TEST(MoleculeFromMolfile, ReadsWedgedStereo)
{
    const MoleculePtr molecule = moleculeFromMolfile(bromochlorofluoromethane);
    ASSERT_TRUE(molecule);
    ASSERT_EQ(molecule->atomCount(), 5u); // the implicit hydrogen became an atom
    // Priorities run Br, Cl, F, H. With F towards the viewer the implied hydrogen lies behind, and
    // Br at lower right, Cl at lower left and F at the top run clockwise, which is R.
    EXPECT_EQ(molecule->atoms()[0]->cipLabel(), corvane::CipR);
    EXPECT_EQ(molecule->atoms()[0]->position().x(), 0.0f);
    // The bond line "1 2 1 1" names the carbon first and has stereo code 1, so the solid wedge is
    // narrow at the source atom.
    EXPECT_EQ(molecule->bonds()[0]->wedge(), corvane::Bond::SolidNarrowAtSource);
}

TEST(MoleculeFromMolfile, AtomlessOrForeignTextGivesNoMolecule)
{
    // An empty molecule here would replace the user's drawing on paste.
    const std::string atomless = "\n  test\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";
    EXPECT_FALSE(moleculeFromMolfile(atomless));
    EXPECT_FALSE(moleculeFromMolfile("Hello world\nthis is not a molfile\n"));
    // The first 120 characters end just after the first atom line, while the counts line promises
    // four atoms and three bonds.
    EXPECT_FALSE(moleculeFromMolfile(bromochlorofluoromethane.substr(0, 120)));
}

TEST(MoleculeFromMolfile, ThreeDimensionalStereoAgreesWithRDKit)
{
    // The bonds carry no wedge codes and the hydrogen is written out, so the configuration can
    // come only from the three-dimensional coordinates.
    const std::string molfile =
        "\n  test    3D\n\n"
        "  5  4  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    0.0000    0.0000    1.0000 F   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    0.9400    0.0000   -0.3300 Cl  0  0  0  0  0  0  0  0  0  0  0  0\n"
        "   -0.4700    0.8200   -0.3300 Br  0  0  0  0  0  0  0  0  0  0  0  0\n"
        "   -0.4700   -0.8200   -0.3300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0\n  1  3  1  0\n  1  4  1  0\n  1  5  1  0\nM  END\n";
    // The last argument keeps the explicit hydrogen as an atom, and atom 0 is the carbon in both
    // readers.
    std::unique_ptr<RDKit::RWMol> reference(RDKit::MolBlockToMol(molfile, true, false));
    ASSERT_TRUE(reference);
    // This is RDKit's newer labelling code; it stores its result in the _CIPCode property read
    // below.
    RDKit::CIPLabeler::assignCIPLabels(*reference);
    std::string code;
    ASSERT_TRUE(reference->getAtomWithIdx(0)->getPropIfPresent("_CIPCode", code));

    const MoleculePtr molecule = moleculeFromMolfile(molfile);
    ASSERT_TRUE(molecule);
    const AtomPtr centre = molecule->atoms()[0];
    EXPECT_EQ(corvane::rsLetter(centre->cipLabel()), code);
    // Coordinates with depth go to the 3D position only. The flat position stays undefined, so the
    // molecule does not pass for one that has been drawn.
    EXPECT_FALSE(centre->position3D().isUnset());
    EXPECT_TRUE(centre->position().isUndefined());
}

TEST(MoleculeFromMolfile, ParitiesWithoutChiralFlagMarkRelativeStereo)
{
    std::string molfile = bromochlorofluoromethane;
    const std::string absolute = molfile;
    // The third number after the symbol is the atom's stereo parity. The blank after C keeps the
    // search from stopping at the Cl line.
    molfile.replace(molfile.find(" C   0  0  0"), 12, " C   0  0  1");
    for (const bool chiral : {false, true}) {
        SCOPED_TRACE(chiral);
        std::string text = molfile;
        // The fifth number of the counts line is the chiral flag. Both replacements keep the
        // length of the text, so the columns stay where the format expects them.
        if (chiral)
            text.replace(text.find("  4  3  0  0  0"), 15, "  4  3  0  0  1");
        const MoleculePtr molecule = moleculeFromMolfile(text);
        ASSERT_TRUE(molecule);
        // A parity without the chiral flag marks the stereo as relative; with the flag set it is
        // absolute.
        EXPECT_EQ(molecule->properties().testFlag(corvane::MoleculeProperties::StereoNotAbsolute),
                  !chiral);
    }
    // The missing chiral flag alone is not enough: this text has a wedge but no parity, and it is
    // not marked.
    const MoleculePtr withoutParity = moleculeFromMolfile(absolute);
    ASSERT_TRUE(withoutParity);
    EXPECT_FALSE(
        withoutParity->properties().testFlag(corvane::MoleculeProperties::StereoNotAbsolute));
}

TEST(MoleculeFromMolfile, EnhancedStereoCollections)
{
    // The same drawing as the V2000 text above, with CFG=1 for the wedge. In "STERAC1 ATOMS=(1 1)"
    // the first number in the brackets is how many atoms follow and the second is the atom itself.
    const std::string molfile = "\n  test\n\n  0  0  0     0  0            999 V3000\n"
                                "M  V30 BEGIN CTAB\n"
                                "M  V30 COUNTS 4 3 0 0 0\n"
                                "M  V30 BEGIN ATOM\n"
                                "M  V30 1 C 0 0 0 0\n"
                                "M  V30 2 F 0 1 0 0\n"
                                "M  V30 3 Cl -0.87 -0.5 0 0\n"
                                "M  V30 4 Br 0.87 -0.5 0 0\n"
                                "M  V30 END ATOM\n"
                                "M  V30 BEGIN BOND\n"
                                "M  V30 1 1 1 2 CFG=1\n"
                                "M  V30 2 1 1 3\n"
                                "M  V30 3 1 1 4\n"
                                "M  V30 END BOND\n"
                                "M  V30 BEGIN COLLECTION\n"
                                "M  V30 MDLV30/STERAC1 ATOMS=(1 1)\n"
                                "M  V30 END COLLECTION\n"
                                "M  V30 END CTAB\n"
                                "M  END\n";
    const MoleculePtr molecule = moleculeFromMolfile(molfile);
    ASSERT_TRUE(molecule);
    EXPECT_EQ(molecule->atoms()[0]->cipLabel(), corvane::CipR);
    // A STERAC collection is a racemic group, which the model holds as an And group with the
    // number from the file.
    EXPECT_EQ(molecule->atoms()[0]->stereoGroup(),
              corvane::StereoGroup(corvane::StereoGroup::AndGroup, 1));
}

TEST(MoleculeFromMolfile, DimensionFromTheCoordinates)
{
    std::string flat = bromochlorofluoromethane;
    const MoleculePtr planar = moleculeFromMolfile(flat);
    ASSERT_TRUE(planar);
    // Atom 1 is looked at because it lies away from the origin, so its position cannot be confused
    // with coordinates that were never given.
    EXPECT_TRUE(planar->atoms()[1]->position().isDefined());

    // A file in which every coordinate is zero carries no layout, so the atoms must end up with
    // neither a flat nor a 3D position. Keeping the zeros would stack all atoms on one point as if
    // they had been drawn there.
    std::string zeros = "\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                        "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                        "  1  2  1  0\nM  END\n";
    const MoleculePtr flatZero = moleculeFromMolfile(zeros);
    ASSERT_TRUE(flatZero);
    for (const AtomPtr& atom : flatZero->atoms()) {
        EXPECT_TRUE(atom->position().isUndefined());
        EXPECT_TRUE(atom->position3D().isUnset());
    }
}

TEST(ToolkitConversion, KekuleBenzeneFromSmilesHasAromaticKekuleTypes)
{
    const MoleculePtr molecule = moleculeFromSmiles("c1ccccc1");
    ASSERT_TRUE(molecule);
    int singles = 0;
    int doubles = 0;
    for (const BondPtr& bond : molecule->bonds()) {
        // Adding a bool adds 0 or 1. The two types keep the alternating bond order and the
        // aromaticity together, so the ring has three of each.
        singles += bond->type() == corvane::Bond::AromaticSingle;
        doubles += bond->type() == corvane::Bond::AromaticDouble;
    }
    EXPECT_EQ(singles, 3);
    EXPECT_EQ(doubles, 3);
}

TEST(ToolkitConversion, EveryBondKnowsWhetherItIsInARing)
{
    // Bonds to the hydrogens the conversion adds count as chain bonds, so ring queries such as
    // [x3] and !@ need no further perception.
    const MoleculePtr molecule = moleculeFromSmiles("OC1CCCCC1");
    ASSERT_TRUE(molecule);
    int ringBonds = 0;
    int chainBonds = 0;
    for (const BondPtr& bond : molecule->bonds()) {
        // This has to come before the count below: an undecided tribool behaves as false in a
        // condition and would be counted as a chain bond without notice.
        ASSERT_FALSE(boost::logic::indeterminate(bond->inRing()));
        (bond->inRing() ? ringBonds : chainBonds) += 1;
    }
    EXPECT_EQ(ringBonds, 6);
    // The 1 is the C-O bond. The 12 are the bonds to hydrogens: one on the CH, ten on the five CH2
    // groups and one on the oxygen.
    EXPECT_EQ(chainBonds, 1 + 12);
}

TEST(ToolkitConversion, MapIndexRoundTrip)
{
    const MoleculePtr molecule = moleculeFromSmiles("[CH3:7]O");
    ASSERT_TRUE(molecule);
    const AtomPtr carbon = molecule->atoms()[0];
    // The map number is kept as a text value in the archive's form of an unsigned number, so it is
    // compared with that form and not with the integer 7.
    EXPECT_EQ(carbon->value("MapID"), corvane::unsignedArchiveText(7));
    const ToolkitMoleculePtr toolkitMolecule = toOEMol(*molecule);
    // Going back, the text must turn into a number again, and the carbon must still be atom 0 for
    // the map to sit on the right atom.
    EXPECT_EQ(toolkitMolecule->atomAt(0)->mapIndex(), 7u);
}

TEST(ToolkitConversion, AromaticAtomsGetNoCipLabel)
{
    toolkit::ToolkitMolecule toolkitMolecule;
    ASSERT_TRUE(toolkitMolecule.readSmiles("N[C@@H](C)C(=O)O"));
    toolkit::ToolkitAtom* centre = toolkitMolecule.atomAt(1);
    // The label is checked first on the same atom, so the aromatic flag set next is the only thing
    // that can take it away.
    ASSERT_EQ(cipLabelFromToolkit(*centre), corvane::CipS);
    centre->setAromatic(true);
    EXPECT_EQ(cipLabelFromToolkit(*centre), corvane::NoCipLabel);
}

TEST(ToolkitConversion, StereoGroupNumbers)
{
    toolkit::ToolkitMolecule toolkitMolecule;
    // Counted in text order from 0, the four centres are atoms 1, 3, 5 and 7, with O, N and F at
    // 2, 4 and 6.
    ASSERT_TRUE(toolkitMolecule.readSmiles("C[C@H](O)[C@H](N)[C@H](F)[C@H](Cl)C"));
    auto atom = [&](unsigned int i) {
        return toolkitMolecule.atomAt(i);
    };
    toolkitMolecule.newStereoGroup(toolkit::StereoGroupType::And, {atom(1)});
    toolkitMolecule.newStereoGroup(toolkit::StereoGroupType::Or, {atom(3)});
    toolkitMolecule.newStereoGroup(toolkit::StereoGroupType::And, {atom(5)});
    toolkitMolecule.newStereoGroup(toolkit::StereoGroupType::Absolute, {atom(7)});
    // There is no model molecule yet, so the bridge starts from null; moleculeFromOEMol creates
    // the molecule.
    OEMoleculeBridge bridge(nullptr);
    const MoleculePtr molecule = moleculeFromOEMol(toolkitMolecule, bridge);
    const auto atoms = molecule->atoms();
    // Numbers run separately for each kind, in the order the groups were made: the two And groups
    // get 1 and 2, the Or group starts again at 1, and the absolute group always carries 0.
    EXPECT_EQ(atoms[1]->stereoGroup(), corvane::StereoGroup(corvane::StereoGroup::AndGroup, 1));
    EXPECT_EQ(atoms[3]->stereoGroup(), corvane::StereoGroup(corvane::StereoGroup::OrGroup, 1));
    EXPECT_EQ(atoms[5]->stereoGroup(), corvane::StereoGroup(corvane::StereoGroup::AndGroup, 2));
    EXPECT_EQ(atoms[7]->stereoGroup(), corvane::StereoGroup(corvane::StereoGroup::Absolute, 0));

    // And back: the same groups in the toolkit.
    const ToolkitMoleculePtr again = toOEMol(*molecule);
    // Four groups, not three: the two And groups have to stay apart, because merging them would
    // tie together two centres that vary independently.
    ASSERT_EQ(again->stereoGroups().size(), 4u);
}

TEST(ToolkitConversion, CentreWinsOverCipLabel)
{
    const MoleculePtr molecule = moleculeFromSmiles("N[C@@H](C)C(=O)O");
    ASSERT_TRUE(molecule);
    const AtomPtr centre = atomWithCipLabel(*molecule);
    // The label is changed while the centre's neighbour order stays as read. The writer must
    // follow the centre record, otherwise the output would be the mirror image.
    centre->setCipLabel(corvane::CipR); // contradicts the centre record
    EXPECT_EQ(rdkitCanonical(moleculeToSmiles(molecule, writerFlags)),
              rdkitCanonical("N[C@@H](C)C(=O)O"));
}

TEST(ToolkitConversion, Type5BondsAreKekulizedBeforeWriting)
{
    auto molecule = boost::make_shared<corvane::Molecule>();
    for (int i = 0; i < 6; ++i)
        molecule->addAtom(corvane::makeSharedAtom(corvane::Atom(6)));
    // The remainder closes the ring: for i = 5 the bond runs from atom 5 back to atom 0. The
    // generic aromatic type says nothing about which bonds are double, so the writer has to find
    // alternating ones first.
    for (std::size_t i = 0; i < 6; ++i)
        molecule->addBondOfType(i, (i + 1) % 6, corvane::Bond::Aromatic);
    // Each carbon gets one hydrogen, as in benzene; the expected text then shows that kekulizing
    // neither added nor lost any.
    for (std::size_t i = 0; i < 6; ++i)
        molecule->addHydrogenTo(i);
    EXPECT_EQ(rdkitCanonical(moleculeToSmiles(molecule, writerFlags)), "c1ccccc1");
}

/// The toolkit's hydrogen counts by the steps of a conversion that carries everything over.
std::vector<std::pair<AtomPtr, int>> countsOfAFullConversion(corvane::Molecule& molecule)
{
    OEMoleculeBridge bridge(&molecule);
    const ToolkitMoleculePtr toolkitMolecule = toOEMol(molecule, bridge, ToolkitStereo::Included);
    toolkitMolecule->assignImplicitHydrogens();
    toolkitMolecule->suppressHydrogens({false, false, true});
    // Suppressing hydrogens changes the graph that the first assignment worked on, so the counts
    // are assigned again.
    toolkitMolecule->assignImplicitHydrogens();
    // A single bond of the generic type is enough to call for this step, which works on the whole
    // toolkit molecule; hence the break.
    for (const BondPtr& bond : molecule.bonds())
        if (bond->type() == corvane::Bond::Aromatic) {
            toolkitMolecule->assignAromaticFlags(toolkit::AromaticityModel::Strict);
            aromatizeMolfileBonds(*toolkitMolecule, {});
            break;
        }
    std::vector<std::pair<AtomPtr, int>> counts;
    // The pairs keep the bridge's order, and the test compares them position by position with the
    // counts of the shorter conversion.
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs())
        counts.emplace_back(atom, toolkitAtom->totalHydrogenCount());
    return counts;
}

/// The hydrogens placed around their drawn atoms on a conversion that carries everything over;
/// true when any was placed.
bool placeOnAFullConversion(corvane::Molecule& molecule)
{
    OEMoleculeBridge bridge(&molecule);
    // The bridge is filled while the molecule is converted and then keeps the result, so the
    // reference taken on the next line stays valid as long as the bridge does.
    bridge.setToolkitMolecule(toOEMol(molecule, bridge, ToolkitStereo::Included));
    toolkit::ToolkitMolecule& toolkitMolecule = *bridge.toolkitMolecule();
    toolkitMolecule.suppressHydrogens({true, false, true});
    toolkitMolecule.setDimension(2);
    // Only atoms with a position hand it over. The others keep what the conversion gave them, and
    // hydrogens among them are the ones to be placed.
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs())
        if (atom->position().isDefined())
            toolkitAtom->setCoordinates(atom->position().x(), atom->position().y(), 0.0);
    toolkitMolecule.placeHydrogens();
    bool placed = false;
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        const toolkit::Coordinates c = toolkitAtom->coordinates();
        // Takes over a coordinate only for a hydrogen that had no position, is still in the
        // toolkit molecule and has coordinates that were found. A point at exactly (0, 0) counts
        // as not placed.
        if (corvane::isHydrogenAtom(atom) && atom->position().isUndefined() &&
            !toolkitAtom->isDeleted() && c.found && (c.x != 0.0 || c.y != 0.0)) {
            atom->setPosition(
                corvane::XYCoordinate(static_cast<float>(c.x), static_cast<float>(c.y)));
            placed = true;
        }
    }
    return placed;
}

TEST(ToolkitConversion, ConversionsForHydrogensAloneCountAndPlaceThemAsAFullConversionDoes)
{
    // Counting and placing hydrogens convert without the work that those steps do not read
    // (stereo, counts assigned twice, aromatic flags, the Kekule form for a placement).
    struct Case
    {
        const char* smiles;
        /// Every aromatic bond drawn with the generic aromatic type, as a person draws it.
        bool drawnAromatic;
    };
    // The cases mix pyrrole-type and charged nitrogens, a radical, deuterium, ions, a metal,
    // stereo and several fragments, since these are where hydrogen counts could differ if a step
    // were left out wrongly.
    const std::vector<Case> cases{
        {"c1ccc2[nH]ccc2c1", false},
        {"c1ccc2[nH]ccc2c1", true},
        {"c1cc[n+](C)cc1", true},
        {"[CH2]C=C", false},
        {"[2H]C([2H])C(=O)[O-]", false},
        {"C/C=C/[C@H](N)C(=O)O", false},
        {"CN(=O)=O", false},
        {"[Na+].[O-]c1ccc(cc1)[C@@H](F)Cl", true},
        {"O=C1CC[C@@H](C)C1", false},
        {"[NH4+]", false},
        {"c1ccccc1[Fe]C#N", true},
        {"[nH]1cccc1.c1ccoc1", true},
    };
    int casesPlaced = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.smiles) + (c.drawnAromatic ? ", drawn aromatic" : ""));
        // Placing writes positions into the molecule, so each way gets its own copy. Both come
        // from the same text, which lets their atoms be compared by index.
        std::vector<MoleculePtr> copies{moleculeFromSmiles(c.smiles), moleculeFromSmiles(c.smiles)};
        for (const MoleculePtr& molecule : copies) {
            ASSERT_TRUE(molecule);
            // Turns the alternating aromatic types from the SMILES reader into the generic type,
            // so the conversion has to work out the bond orders itself.
            for (const BondPtr& bond : molecule->bonds())
                if (c.drawnAromatic && corvane::isAromaticBondType(bond->type()))
                    bond->setType(corvane::Bond::Aromatic);
            // The reader has already drawn some hydrogens. Clearing them all leaves something to
            // place; otherwise both ways would skip them.
            for (const AtomPtr& atom : molecule->atoms())
                if (corvane::isHydrogenAtom(atom))
                    atom->setPosition(corvane::XYCoordinate());
        }
        OEMoleculeBridge bridge(copies[0].get());
        // Both counts are taken from the same copy and before anything is placed, so the atom
        // pointers can be compared directly and the positions are the same for both.
        const std::vector<std::pair<AtomPtr, int>> counts = bridge.toolkitHydrogenCounts();
        const std::vector<std::pair<AtomPtr, int>> fullCounts = countsOfAFullConversion(*copies[0]);
        ASSERT_EQ(counts.size(), fullCounts.size());
        for (std::size_t i = 0; i < counts.size(); ++i) {
            EXPECT_EQ(counts[i].first, fullCounts[i].first);
            EXPECT_EQ(counts[i].second, fullCounts[i].second) << "atom " << i;
        }
        // The placement leaves out the hydrogens of carbons.
        const bool placed = placeHydrogenAtoms(*copies[0]);
        // Each way runs on its own copy, so neither finds hydrogens that the other has already
        // placed.
        EXPECT_EQ(placed, placeOnAFullConversion(*copies[1]));
        casesPlaced += placed;
        const std::vector<AtomPtr> atoms = copies[0]->atoms();
        const std::vector<AtomPtr> fullAtoms = copies[1]->atoms();
        ASSERT_EQ(atoms.size(), fullAtoms.size());
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            EXPECT_EQ(atoms[i]->position().isDefined(), fullAtoms[i]->position().isDefined());
            // Compares the bits and not the values: the shorter way has to give the very same
            // floats, and a coordinate that is not a number would still compare equal to itself.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(atoms[i]->position().x()),
                      std::bit_cast<std::uint32_t>(fullAtoms[i]->position().x()))
                << "atom " << i;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(atoms[i]->position().y()),
                      std::bit_cast<std::uint32_t>(fullAtoms[i]->position().y()))
                << "atom " << i;
        }
    }
    // Two ways that both place nothing would agree in every case, so at least four cases must
    // really place a hydrogen.
    EXPECT_GE(casesPlaced, 4);
}

TEST(ToolkitConversion, V3000HydrogenCounts)
{
    struct Case
    {
        std::string text;
        std::map<unsigned int, int> expected;
    };
    // Keys are atom numbers less one, so atom 3 gives key 2. "HCOUNT=12" gives 1, its first digit.
    // Of two lines for atom 4 the first wins, and a negative or missing value gives no entry. A
    // text without "V3000" gives nothing. In the last case a line ending in "-" is joined with the
    // next before HCOUNT is read.
    const Case cases[] = {
        {"M  V30 3 N 0 0 0 0 HCOUNT=2\nM  V3000", {{2, 2}}},
        {"M  V30 3 N 0 0 0 0 HCOUNT=12\nV3000", {{2, 1}}},
        {"M  V30 4 N 0 0 0 0 HCOUNT=1\nM  V30 4 C 0 0 0 0 HCOUNT=3\nV3000", {{3, 1}}},
        {"M  V30 4 N 0 0 0 0 HCOUNT=-1\nM  V30 5 C 0 0 0 0 HCOUNT=\nV3000", {}},
        {"M  V30 5 C 0 0 0 0 HCOUNT=", {}},
        {"M  V30 4 N 0 0 0 0 HCOUNT=1 V2000", {}},
        {"V3000", {}},
        {"M  V30 3 N 0 0 0 -\nM  V30 0 HCOUNT=2\nM  V3000", {{2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readV3000HydrogenCounts(c.text), c.expected);
    }
}

TEST(WedgeFromToolkit, NarrowEndIsTheRecordedAtomEvenBetweenTwoCentres)
{
    // The bond joins two stereo centres; its wedge is drawn from its second atom.
    toolkit::ToolkitMolecule toolkitMolecule;
    // Atoms 1 and 3 are the two centres, with the oxygen of the first between them in the text.
    ASSERT_TRUE(toolkitMolecule.readSmiles("C[C@H](O)[C@@H](C)O"));
    toolkit::ToolkitAtom* first = toolkitMolecule.atomAt(1);
    toolkit::ToolkitAtom* second = toolkitMolecule.atomAt(3);
    // Both ends must be specified centres. With only one, the narrow end could be guessed from
    // which atom has stereo, and the test would not show that the recorded atom is used.
    ASSERT_TRUE(first->hasStereoSpecified());
    ASSERT_TRUE(second->hasStereoSpecified());
    toolkit::ToolkitBond* between = toolkitMolecule.bondBetween(first, second);
    // The source and target codes are relative to the direction of the bond, so the direction has
    // to be known before codes can be expected.
    ASSERT_EQ(between->begin(), first);

    OEMoleculeBridge bridge(nullptr);
    const MoleculePtr molecule = moleculeFromOEMol(toolkitMolecule, bridge);
    // Points into the bridge's own list of pairs, so it holds only while that list is left alone;
    // the loops below change the wedge and not the pairs.
    const OEMoleculeBridge::BondPair* pair = nullptr;
    for (const auto& candidate : bridge.bondPairs())
        if (candidate.second == between)
            pair = &candidate;
    ASSERT_NE(pair, nullptr);
    // Confirms that the model bond runs the same way as the toolkit bond. With its source at the
    // first atom, a wedge narrow at the second must get a "NarrowAtTarget" code.
    ASSERT_EQ(bridge.toolkitAtomFor(molecule->bondSourceAtom(pair->first)), first);

    struct Case
    {
        int mark;
        toolkit::ToolkitAtom* narrow;
        int code;
    };
    const Case cases[] = {
        {toolkit::WedgeMark::Solid, second, corvane::Bond::SolidNarrowAtTarget},
        {toolkit::WedgeMark::Hashed, second, corvane::Bond::HashedNarrowAtTarget},
        {toolkit::WedgeMark::Solid, first, corvane::Bond::SolidNarrowAtSource},
        {toolkit::WedgeMark::Hashed, first, corvane::Bond::HashedNarrowAtSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The same bond is marked again in every round, so each code has to replace the one before
        // it.
        between->setWedge(c.mark, c.narrow);
        wedgeFromToolkit(*pair, bridge, *molecule);
        EXPECT_EQ(pair->first->wedge(), c.code);
        EXPECT_EQ(molecule->wedgeAtom(pair->first, 1), bridge.atomForToolkitAtom(c.narrow));
    }
    // The last round left a hashed wedge. Without a mark in the toolkit the code must go back to
    // plain, not keep the old value.
    between->clearWedge();
    wedgeFromToolkit(*pair, bridge, *molecule);
    EXPECT_EQ(pair->first->wedge(), corvane::Bond::PlainWedge);
}

// A structure read from SMILES keeps the E/Z its text leaves open: every double bond that could
// carry E or Z without one becomes "either", so that the SD record and the SMILES written of it
// read in RDKit as the text does, whatever the layout draws. Stated bonds, ring bonds of small
// rings and bonds with nothing beyond one end keep their codes.
TEST(OpenDoubleBonds, AStructureReadFromTextKeepsWhatItLeavesOpen)
{
    struct Case
    {
        const char* smiles;
        int opened; // double bonds that become "either"
    };
    // In "C/C=C/C=CC" only the second double bond is open, so the count is 1. The C=O of the
    // ketone is not counted, but the C=N of the oxime is. Cyclohexene stays as it is, while the
    // larger ring can hold either form and opens. "C=CC" has no substituent at one end.
    const Case cases[] = {
        {"CC=CC", 1},      {"C/C=C/C", 0},      {"C/C=C\\C", 0}, {"O=C(C=Cc1ccccc1)c1ccccc1", 1},
        {"CCC(C)=NO", 1},  {"C1=CCCCC1", 0},    {"C=CC", 0},     {"CC=CC=CC", 2},
        {"C/C=C/C=CC", 1}, {"C1=CCCCCCCC1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        const MoleculePtr molecule = moleculeFromSmiles(c.smiles);
        ASSERT_TRUE(molecule);
        // The codes are kept in bond order, so that each bond can be compared with its own earlier
        // state by index.
        std::vector<int> before;
        for (const BondPtr& bond : molecule->bonds())
            before.push_back(bond->doubleBondStereo());
        openUnstatedDoubleBonds(*molecule);
        int opened = 0;
        const auto bonds = molecule->bonds();
        for (std::size_t i = 0; i < bonds.size(); ++i) {
            if (bonds[i]->doubleBondStereo() == before[i])
                continue;
            // Only a bond that stated nothing may change; a stated E or Z that turned into
            // "either" would lose what the text said.
            EXPECT_EQ(before[i], corvane::NoEZStereo);
            EXPECT_EQ(bonds[i]->doubleBondStereo(), corvane::StereoEither);
            ++opened;
        }
        EXPECT_EQ(opened, c.opened);

        const std::unique_ptr<RDKit::RWMol> expected(RDKit::SmilesToMol(c.smiles));
        MolfileRecord record;
        record.setMolecule(molecule);
        std::ostringstream text;
        MolfileWriter().writeRecord(record, text, true);
        const std::unique_ptr<RDKit::RWMol> written(RDKit::MolBlockToMol(text.str()));
        ASSERT_TRUE(written) << text.str();
        // RDKit takes E or Z from the drawn coordinates unless the bond is marked as either. An
        // open bond left unmarked would therefore come back with the geometry of the layout and
        // fail here.
        EXPECT_EQ(RDKit::MolToSmiles(*written), RDKit::MolToSmiles(*expected)) << text.str();
        const std::unique_ptr<RDKit::RWMol> smiles(
            RDKit::SmilesToMol(moleculeToSmiles(molecule, 125)));
        ASSERT_TRUE(smiles);
        // The second way out: the SMILES written after opening must also leave open bonds without
        // slashes and keep the stated ones.
        EXPECT_EQ(RDKit::MolToSmiles(*smiles), RDKit::MolToSmiles(*expected));
    }
}
