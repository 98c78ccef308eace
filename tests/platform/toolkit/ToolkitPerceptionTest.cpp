// Perception on toolkit molecules: aromaticity models, Kekulé forms, rings, symmetry classes,
// CIP setting, depiction with wedges, hydrogen placement. RDKit serves as the reference.

#include "toolkit/ToolkitMolecule.h"

#include <CIPLabeler/CIPLabeler.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RingInfo.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace toolkit;

namespace {

std::string rdkitCanonical(const std::string& smiles)
{
    std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
    return mol ? RDKit::MolToSmiles(*mol) : std::string("<unreadable>");
}

constexpr unsigned int isomericFlags = SmilesFlag::Canonical | SmilesFlag::Isotopes |
                                       SmilesFlag::AtomStereo | SmilesFlag::BondStereo |
                                       SmilesFlag::FoldHydrogens | SmilesFlag::Aromatic;

} // namespace

TEST(ToolkitAromaticity, TwoModels)
{
    struct Case
    {
        const char* smiles;
        bool daylight;
        bool strict;
    };
    const Case cases[] = {
        {"C1=CC=CC=C1", true, true},
        {"C1=CNC=C1", true, true},
        {"C1=CC=CC=C[CH+]1", true, true},
        // Fused systems are taken whole, as the database does.
        {"C1=CN2N=NN=C2C=C1", true, true},
        {"C1CCCCC1", false, false},
        // A bracket atom without hydrogen holds a radical, as in a mapped SMIRKS atom.
        {"[c:1]1ccccc1", true, true},
        {"[c]1cc[nH]c1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        ToolkitMolecule molecule;
        ASSERT_TRUE(molecule.readSmiles(c.smiles));
        ASSERT_TRUE(molecule.assignAromaticFlags(AromaticityModel::Daylight));
        EXPECT_EQ(molecule.bonds().front()->isAromatic(), c.daylight);
        ASSERT_TRUE(molecule.assignAromaticFlags(AromaticityModel::Strict));
        EXPECT_EQ(molecule.bonds().front()->isAromatic(), c.strict);
        // Orders are kept apart from the flags.
        for (const ToolkitBond* bond : molecule.bonds())
            EXPECT_GE(bond->order(), 1);
    }
}

/// RDKit's default model, as the database reads a structure: (atom flags, bond flags).
std::pair<std::vector<bool>, std::vector<bool>> rdkitAromaticFlags(const std::string& smiles)
{
    RDKit::SmilesParserParams params;
    params.removeHs = false;
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        mol.reset(RDKit::SmilesToMol(smiles, params));
    } catch (...) {
    }
    std::pair<std::vector<bool>, std::vector<bool>> flags;
    if (!mol)
        return flags;
    for (const RDKit::Atom* atom : mol->atoms())
        flags.first.push_back(atom->getIsAromatic());
    for (const RDKit::Bond* bond : mol->bonds())
        flags.second.push_back(bond->getIsAromatic());
    return flags;
}

// Both models answer as the database does: over the NCI structures every atom and bond is
// aromatic exactly where RDKit's default model finds it so.
TEST(ToolkitAromaticity, BothModelsAgreeWithTheDatabaseOnTheNciStructures)
{
    std::ifstream input("/usr/share/RDKit/Data/NCI/first_5K.smi");
    ASSERT_TRUE(input.good());
    std::string line;
    int structures = 0;
    for (const AromaticityModel model : {AromaticityModel::Daylight, AromaticityModel::Strict}) {
        SCOPED_TRACE(static_cast<int>(model));
        int differingStructures = 0;
        int differingAtoms = 0;
        std::string firstDifference;
        input.clear();
        input.seekg(0);
        structures = 0;
        while (std::getline(input, line)) {
            const std::string smiles = line.substr(0, line.find_first_of(" \t"));
            const auto expected = rdkitAromaticFlags(smiles);
            ToolkitMolecule molecule;
            if (expected.first.empty() || !molecule.readSmiles(smiles))
                continue;
            ++structures;
            ASSERT_TRUE(molecule.assignAromaticFlags(model)) << smiles;
            const std::vector<ToolkitAtom*> atomList = molecule.atoms();
            const std::vector<ToolkitBond*> bondList = molecule.bonds();
            ASSERT_EQ(atomList.size(), expected.first.size()) << smiles;
            ASSERT_EQ(bondList.size(), expected.second.size()) << smiles;
            int atoms = 0;
            for (std::size_t i = 0; i < atomList.size(); ++i)
                atoms += atomList[i]->isAromatic() != expected.first[i];
            bool bonds = false;
            for (std::size_t i = 0; i < bondList.size(); ++i)
                bonds = bonds || bondList[i]->isAromatic() != expected.second[i];
            if (atoms > 0 || bonds) {
                ++differingStructures;
                differingAtoms += atoms;
                if (firstDifference.empty())
                    firstDifference = smiles;
            }
        }
        EXPECT_EQ(differingStructures, 0) << differingAtoms << " atoms of " << structures
                                          << " structures, first " << firstDifference;
    }
    EXPECT_GT(structures, 4900);
}

// An assignment kept since the last one, by either model, is what a fresh assignment gives after
// each way of changing the molecule between them.
TEST(ToolkitAromaticity, KeptFlagsAreThoseOfAFreshAssignmentAfterEveryChange)
{
    using Edit = std::function<void(ToolkitMolecule&)>;
    const std::pair<const char*, Edit> edits[] = {
        {"none",
         [](ToolkitMolecule&) {
         }},
        {"flags cleared by hand",
         [](ToolkitMolecule& molecule) {
             for (ToolkitAtom* atom : molecule.atoms())
                 atom->setAromatic(false);
             for (ToolkitBond* bond : molecule.bonds())
                 bond->setAromatic(false);
         }},
        {"a bond order",
         [](ToolkitMolecule& molecule) {
             molecule.bonds()[1]->setOrder(1);
         }},
        {"a charge",
         [](ToolkitMolecule& molecule) {
             molecule.atoms()[2]->setFormalCharge(1);
         }},
        {"a hydrogen count",
         [](ToolkitMolecule& molecule) {
             molecule.atoms()[2]->setImplicitHydrogenCount(2);
         }},
        {"a new ring bond",
         [](ToolkitMolecule& molecule) {
             molecule.newBond(molecule.atoms().front(), molecule.atoms().back(), 1);
         }},
    };
    const auto flags = [](const ToolkitMolecule& molecule) {
        std::vector<bool> held;
        for (const ToolkitAtom* atom : molecule.atoms())
            held.push_back(atom->isAromatic());
        for (const ToolkitBond* bond : molecule.bonds())
            held.push_back(bond->isAromatic());
        return held;
    };
    for (const char* smiles : {"C1=CC=CC=C1CC1=CC=CN1", "C1=CN2N=NN=C2C=C1", "O=C1C=CC(=O)C=C1"}) {
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(std::string(smiles) + ", " + name);
            ToolkitMolecule kept;
            ToolkitMolecule fresh;
            ASSERT_TRUE(kept.readSmiles(smiles));
            ASSERT_TRUE(fresh.readSmiles(smiles));
            ASSERT_TRUE(kept.assignAromaticFlags(AromaticityModel::Strict));
            edit(kept);
            edit(fresh);
            ASSERT_TRUE(kept.assignAromaticFlags(AromaticityModel::Daylight));
            ASSERT_TRUE(fresh.assignAromaticFlags(AromaticityModel::Daylight));
            EXPECT_EQ(flags(kept), flags(fresh));
        }
    }
}

TEST(ToolkitAromaticity, KekuleFailureChangesNothing)
{
    ToolkitMolecule molecule;
    ToolkitAtom* previous = nullptr;
    ToolkitAtom* first = nullptr;
    for (int i = 0; i < 5; ++i) {
        ToolkitAtom* atom = molecule.newAtom(6);
        if (previous)
            molecule.newBond(previous, atom, 0)->setIntegerType(5);
        else
            first = atom;
        previous = atom;
    }
    molecule.newBond(previous, first, 0)->setIntegerType(5);
    EXPECT_FALSE(molecule.kekulize());
    for (const ToolkitBond* bond : molecule.bonds())
        EXPECT_EQ(bond->order(), 0);
}

TEST(ToolkitPerception, RingsAndSymmetryClasses)
{
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readSmiles("CC(C)(C)C1CC1"));
    molecule.perceiveRings();
    molecule.perceiveSymmetryClasses();
    ToolkitAtom* quaternary = molecule.atomAt(1);
    std::set<int> methyls;
    for (ToolkitAtom* neighbour : quaternary->neighbours())
        if (!neighbour->isInRing())
            methyls.insert(neighbour->symmetryClass());
    EXPECT_EQ(methyls.size(), 1u);
    EXPECT_FALSE(quaternary->isInRing());
    EXPECT_TRUE(molecule.atomAt(4)->isInRing());
    EXPECT_NE(molecule.atomAt(4)->symmetryClass(), molecule.atomAt(5)->symmetryClass());
    EXPECT_EQ(molecule.atomAt(5)->symmetryClass(), molecule.atomAt(6)->symmetryClass());
}

TEST(ToolkitPerception, CipSetting)
{
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readSmiles("NC(C)C(=O)O"));
    ToolkitAtom* centre = molecule.atomAt(1);
    ASSERT_TRUE(molecule.setCipStereo(centre, AtomCip::S));
    EXPECT_EQ(molecule.writeSmiles(isomericFlags), rdkitCanonical("N[C@@H](C)C(=O)O"));
    ASSERT_TRUE(molecule.setCipStereo(centre, AtomCip::R));
    EXPECT_EQ(molecule.cipStereo(centre), AtomCip::R);
    // An atom with two equal ligands is no stereo centre.
    EXPECT_FALSE(molecule.setCipStereo(molecule.atomAt(0), AtomCip::R));

    ToolkitMolecule alkene;
    ASSERT_TRUE(alkene.readSmiles("CC=CC"));
    ToolkitBond* doubleBond = alkene.bondBetween(alkene.atomAt(1), alkene.atomAt(2));
    ASSERT_TRUE(alkene.setCipStereo(doubleBond, BondCip::Z));
    EXPECT_EQ(alkene.writeSmiles(isomericFlags), rdkitCanonical("C/C=C\\C"));
    ASSERT_TRUE(alkene.setCipStereo(doubleBond, BondCip::E));
    EXPECT_EQ(alkene.cipStereo(doubleBond), BondCip::E);
    ASSERT_TRUE(alkene.setCipStereo(doubleBond, BondCip::Unspecified));
    EXPECT_EQ(alkene.cipStereo(doubleBond), BondCip::Unspecified);
}

// A list of CIP targets gives what the same calls one after another give, also where a
// label depends on centres set earlier (the pseudo-asymmetric middle carbon of the
// trihydroxyglutaric acid), on a target listed twice and on targets that are no centres.
TEST(ToolkitPerception, CipListAgreesWithCallsOneByOne)
{
    const std::string smiles = "NC(C)C(=O)O.CC=CC.OC(=O)C(O)C(O)C(O)C(=O)O.CC=CC=CC.OC(F)(Cl)Br";
    struct Target
    {
        int atom;
        int bondEnd;
        int value;
    };
    const std::vector<std::vector<Target>> lists = {
        {{15, -1, AtomCip::R},
         {1, -1, AtomCip::S},
         {7, 8, BondCip::Z},
         {13, -1, AtomCip::R},
         {17, -1, AtomCip::S},
         {23, 24, BondCip::E},
         {25, 26, BondCip::Z},
         {0, -1, AtomCip::R},
         {1, 2, BondCip::E},
         {15, -1, AtomCip::R},
         {29, -1, AtomCip::S}},
        {{13, -1, AtomCip::S},
         {17, -1, AtomCip::S},
         {15, -1, AtomCip::S},
         {29, -1, AtomCip::R},
         {7, 8, BondCip::Unspecified},
         {23, 24, BondCip::Z},
         {1, -1, AtomCip::None}},
    };
    for (std::size_t l = 0; l < lists.size(); ++l) {
        SCOPED_TRACE(l);
        ToolkitMolecule oneByOne;
        ToolkitMolecule listed;
        ASSERT_TRUE(oneByOne.readSmiles(smiles));
        ASSERT_TRUE(listed.readSmiles(smiles));
        std::vector<bool> expected;
        std::vector<CipTarget> targets;
        for (const Target& t : lists[l]) {
            if (t.bondEnd < 0) {
                expected.push_back(oneByOne.setCipStereo(oneByOne.atomAt(t.atom), t.value));
                targets.push_back({listed.atomAt(t.atom), nullptr, t.value});
            } else {
                expected.push_back(oneByOne.setCipStereo(
                    oneByOne.bondBetween(oneByOne.atomAt(t.atom), oneByOne.atomAt(t.bondEnd)),
                    t.value));
                targets.push_back(
                    {nullptr, listed.bondBetween(listed.atomAt(t.atom), listed.atomAt(t.bondEnd)),
                     t.value});
            }
        }
        EXPECT_EQ(listed.setCipStereo(targets), expected);
        EXPECT_EQ(listed.writeSmiles(isomericFlags), oneByOne.writeSmiles(isomericFlags));
        for (const ToolkitAtom* atom : oneByOne.atoms())
            EXPECT_EQ(listed.cipStereo(listed.atomAt(atom->index())), oneByOne.cipStereo(atom))
                << atom->index();
    }
    // The pseudo-asymmetric carbon is only a centre once its neighbours are.
    ToolkitMolecule acid;
    ASSERT_TRUE(acid.readSmiles(smiles));
    EXPECT_EQ(acid.setCipStereo({{acid.atomAt(15), nullptr, AtomCip::R},
                                 {acid.atomAt(13), nullptr, AtomCip::R},
                                 {acid.atomAt(17), nullptr, AtomCip::S},
                                 {acid.atomAt(15), nullptr, AtomCip::S}}),
              (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(acid.cipStereo(acid.atomAt(15)), AtomCip::S);
}

namespace {

/// A tree of cumulenes: every branch carbon ends a cumulene of `unit` and carries two equal
/// subtrees, `depth` levels deep, two of them on one carbon at the root.
std::string cumuleneTree(int depth, const std::string& unit)
{
    const std::function<std::string(int)> arm = [&](int level) -> std::string {
        return level == 0 ? "C" : unit + "(" + arm(level - 1) + ")" + arm(level - 1);
    };
    return "C(" + arm(depth) + ")(" + arm(depth) + ")";
}

} // namespace

// The labeller settles the stereo of a double bond whose two ligands at one end are alike only
// by the stereo of the branches beyond them, and those by theirs: on a tree of cumulenes its
// work grows exponentially with the depth (129 atoms in 259 bytes took seconds, and settled
// none of those bonds). Each of its double bonds shares an atom with another, is linear there and
// has no cis or trans: every label is unknown, and found at once.
TEST(ToolkitPerception, CipOfASymmetricCumuleneTreeFinishesWithTheTiedBondsUnknown)
{
    const struct
    {
        int depth;
        const char* unit;
        std::size_t atoms;
        std::size_t stereoBonds;
        std::size_t tiedBonds;
    } cases[] = {
        // 259 bytes; RDKit's labeller alone takes about a second to several seconds.
        {3, "C=C=C=C=C=C=C=C", 129, 98, 14},
        // 307 bytes; RDKit's labeller alone takes ten seconds or more.
        {4, "C=C=C=C", 153, 90, 30},
    };
    for (const auto& c : cases) {
        const std::string smiles = cumuleneTree(c.depth, c.unit);
        SCOPED_TRACE(smiles);
        ToolkitMolecule molecule;
        ASSERT_TRUE(molecule.readSmiles(smiles));
        ASSERT_EQ(molecule.atomCount(), c.atoms);
        std::vector<ToolkitBond*> stereoBonds;
        for (ToolkitBond* bond : molecule.bonds()) {
            if (bond->order() != 2)
                continue;
            ToolkitAtom* before = nullptr;
            ToolkitAtom* after = nullptr;
            for (ToolkitAtom* neighbour : bond->begin()->neighbours())
                if (neighbour != bond->end() && !before)
                    before = neighbour;
            for (ToolkitAtom* neighbour : bond->end()->neighbours())
                if (neighbour != bond->begin() && !after)
                    after = neighbour;
            if (before && after && bond->setStereo(before, after, BondStereo::Cis))
                stereoBonds.push_back(bond);
        }
        ASSERT_EQ(stereoBonds.size(), c.stereoBonds);
        std::size_t unknown = 0;
        for (const ToolkitBond* bond : stereoBonds) {
            // An end with three neighbours is a branch carbon with its two equal subtrees.
            const bool tied = bond->begin()->degree() == 3 || bond->end()->degree() == 3;
            SCOPED_TRACE(testing::Message()
                         << "bond " << bond->begin()->index() << "=" << bond->end()->index());
            EXPECT_EQ(molecule.cipStereo(bond), BondCip::None);
            unknown += tied;
        }
        EXPECT_EQ(unknown, c.tiedBonds);
    }
}

namespace {

std::string repeated(const std::string& unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

/// Every atom with three or more neighbours and every double bond with a neighbour at both ends,
/// in storage order, each with a value drawn from the generator (mostly R/S or E/Z).
std::vector<CipTarget> drawnTargets(ToolkitMolecule& molecule, std::mt19937& random)
{
    std::vector<CipTarget> targets;
    std::uniform_int_distribution<int> draw(0, 9);
    for (ToolkitAtom* atom : molecule.atoms())
        if (atom->degree() >= 3) {
            const int d = draw(random);
            targets.push_back({atom, nullptr,
                               d == 0   ? AtomCip::None
                               : d == 1 ? AtomCip::Unspecified
                               : d < 6  ? AtomCip::R
                                        : AtomCip::S});
        }
    for (ToolkitBond* bond : molecule.bonds())
        if (bond->order() == 2 && bond->begin()->degree() > 1 && bond->end()->degree() > 1) {
            const int d = draw(random);
            targets.push_back({nullptr, bond,
                               d == 0   ? BondCip::None
                               : d == 1 ? BondCip::Unspecified
                               : d < 6  ? BondCip::E
                                        : BondCip::Z});
        }
    // Interleaved as the conversion lists them: atoms first, but not in storage order.
    std::shuffle(targets.begin(), targets.end(), random);
    std::stable_partition(targets.begin(), targets.end(),
                          [](const CipTarget& target) { return target.atom != nullptr; });
    return targets;
}

/// The same targets on the other molecule read from the same text.
std::vector<CipTarget> sameTargets(const std::vector<CipTarget>& targets, ToolkitMolecule& other)
{
    std::vector<CipTarget> copies;
    for (const CipTarget& target : targets)
        copies.push_back(
            target.atom ? CipTarget{other.atomAt(target.atom->index()), nullptr, target.value}
                        : CipTarget{nullptr,
                                    other.bondBetween(other.atomAt(target.bond->begin()->index()),
                                                      other.atomAt(target.bond->end()->index())),
                                    target.value});
    return copies;
}

void clearTargets(const std::vector<CipTarget>& targets)
{
    for (const CipTarget& target : targets)
        if (target.atom)
            target.atom->setStereo({}, AtomStereo::None);
        else
            target.bond->setStereo(nullptr, nullptr, BondStereo::None);
}

} // namespace

// A list of targets over connected parts with many of them (polyenes, sulfoxide chains, a spiro
// centre, ring stereo, cumulene trees, pseudo-asymmetric centres) gives exactly what the calls one
// after another give: the same results, stereo and labels, from a few perceptions.
TEST(ToolkitPerception, CipListOfLargePartsAgreesWithCallsOneByOne)
{
    const std::vector<std::string> cases = {
        "C" + repeated("/C=C", 20) + "/C",
        "C" + repeated("/C=C/C=C\\C", 8),
        "C" + repeated("S(=O)C", 12),
        "CC1CCC2(CC1)CCC(C)CC2",
        "C/C=C/C1CCC(CC1)C1CCC(CC1)C",
        "CC(O)C(C(C)O)=CC1CCC(CC1)C1CCC(CC1)C",
        "OC(=O)C(O)C(O)C(O)C(=O)OCC=CCOC(=O)C(O)C(O)C(O)C(=O)O",
        "C(C=C=C=C(C=C=C=C)C=C=C=C)(C=C=C=C(C=C=C=C)C=C=C=C)",
        "CC(C)=CC(F)C(Cl)C=CC(N)C.OC(F)(Cl)Br.CC=CC",
    };
    for (const std::string& smiles : cases) {
        for (unsigned int seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << smiles << " seed " << seed);
            ToolkitMolecule oneByOne;
            ToolkitMolecule listed;
            ASSERT_TRUE(oneByOne.readSmiles(smiles));
            ASSERT_TRUE(listed.readSmiles(smiles));
            std::mt19937 random(seed);
            const std::vector<CipTarget> targets = drawnTargets(oneByOne, random);
            ASSERT_FALSE(targets.empty());
            const std::vector<CipTarget> copies = sameTargets(targets, listed);
            clearTargets(targets);
            clearTargets(copies);
            std::vector<bool> expected;
            for (const CipTarget& target : targets)
                expected.push_back(target.atom ? oneByOne.setCipStereo(target.atom, target.value)
                                               : oneByOne.setCipStereo(target.bond, target.value));
            EXPECT_EQ(listed.setCipStereo(copies), expected);
            EXPECT_EQ(listed.writeSmiles(isomericFlags), oneByOne.writeSmiles(isomericFlags));
            for (const ToolkitAtom* atom : oneByOne.atoms())
                EXPECT_EQ(listed.cipStereo(listed.atomAt(atom->index())), oneByOne.cipStereo(atom))
                    << "atom " << atom->index();
            for (const ToolkitBond* bond : oneByOne.bonds())
                EXPECT_EQ(listed.cipStereo(listed.bondBetween(listed.atomAt(bond->begin()->index()),
                                                              listed.atomAt(bond->end()->index()))),
                          oneByOne.cipStereo(bond))
                    << "bond " << bond->begin()->index() << "-" << bond->end()->index();
        }
    }
}

// Stereo read from a SMILES and set again from its own labels in one list writes the SMILES that
// RDKit writes for the text, for long polyenes and sulfoxide chains as for small molecules.
TEST(ToolkitPerception, CipListSetFromOwnLabelsWritesRDKitsSmiles)
{
    const std::vector<std::string> cases = {
        "C" + repeated("/C=C", 60) + "/C",
        "C" + repeated("/C=C/C=C\\C", 30),
        "C" + repeated("[S@](=O)C[S@@](=O)C", 30),
        "N[C@@H](C)C(=O)O.C/C=C\\C",
    };
    for (const std::string& smiles : cases) {
        SCOPED_TRACE(smiles.substr(0, 40));
        ToolkitMolecule molecule;
        ASSERT_TRUE(molecule.readSmiles(smiles));
        std::vector<CipTarget> targets;
        for (ToolkitAtom* atom : molecule.atoms())
            if (const int value = molecule.cipStereo(atom))
                targets.push_back({atom, nullptr, value});
        for (ToolkitBond* bond : molecule.bonds())
            if (const int value = molecule.cipStereo(bond))
                targets.push_back({nullptr, bond, value});
        ASSERT_FALSE(targets.empty());
        clearTargets(targets);
        const std::vector<bool> results = molecule.setCipStereo(targets);
        EXPECT_EQ(std::count(results.begin(), results.end(), true),
                  static_cast<std::ptrdiff_t>(targets.size()));
        EXPECT_EQ(molecule.writeSmiles(isomericFlags), rdkitCanonical(smiles));
    }
}

// A 3D record of 239 atoms whose one double bond carries two enantiomeric 1-hydroxyethyl groups
// at an end, beside ten ring-stereo centres on a chain of cyclohexylene rings: RDKit reads the
// bond as E from the coordinates. The ring-stereo centres, nested ties beyond the labeller's
// bound, stay unknown; the bond, whose tie the two centres beside it settle, is labelled E.
TEST(ToolkitPerception, TiedDoubleBondOfALarge3DRecordIsLabelledAsRDKitReadsIt)
{
    std::ifstream file(std::string(VARNEX_TEST_DATA) + "/tied_alkene_3d.mol");
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    std::unique_ptr<RDKit::RWMol> reference(RDKit::MolBlockToMol(text.str(), true, false));
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->getNumAtoms(), 239u);
    std::vector<unsigned int> referenceStereoBonds;
    for (const RDKit::Bond* bond : reference->bonds())
        if (bond->getStereo() > RDKit::Bond::STEREOANY) {
            referenceStereoBonds.push_back(bond->getIdx());
            EXPECT_EQ(bond->getStereo(), RDKit::Bond::STEREOE);
        }
    ASSERT_EQ(referenceStereoBonds.size(), 1u);
    // RDKit's labeller on the bond and the two centres beside it alone (on the whole record it
    // takes half a minute).
    const RDKit::Bond* referenceBond = reference->getBondWithIdx(referenceStereoBonds.front());
    boost::dynamic_bitset<> atoms(reference->getNumAtoms());
    boost::dynamic_bitset<> bonds(reference->getNumBonds());
    bonds.set(referenceBond->getIdx());
    for (const RDKit::Atom* end : {referenceBond->getBeginAtom(), referenceBond->getEndAtom()})
        for (const RDKit::Atom* neighbour : reference->atomNeighbors(end))
            if (neighbour->getChiralTag() != RDKit::Atom::CHI_UNSPECIFIED &&
                reference->getRingInfo()->numAtomRings(neighbour->getIdx()) == 0)
                atoms.set(neighbour->getIdx());
    ASSERT_EQ(atoms.count(), 2u);
    RDKit::CIPLabeler::assignCIPLabels(*reference, atoms, bonds);
    EXPECT_EQ(referenceBond->getProp<std::string>(RDKit::common_properties::_CIPCode), "e");

    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readMolfile(text.str()));
    ASSERT_EQ(molecule.atomCount(), 239u);
    std::vector<const ToolkitBond*> stereoBonds;
    for (const ToolkitBond* bond : molecule.bonds())
        if (molecule.cipStereo(bond) != BondCip::None)
            stereoBonds.push_back(bond);
    ASSERT_EQ(stereoBonds.size(), 1u);
    EXPECT_EQ(stereoBonds.front()->index(), referenceBond->getIdx());
    EXPECT_EQ(molecule.cipStereo(stereoBonds.front()), BondCip::E);
    std::size_t labelledAtoms = 0;
    for (const RDKit::Atom* rdAtom : reference->atoms()) {
        const int label = molecule.cipStereo(molecule.atomAt(rdAtom->getIdx()));
        labelledAtoms += label != AtomCip::None;
        if (atoms[rdAtom->getIdx()]) {
            const std::string code =
                rdAtom->getProp<std::string>(RDKit::common_properties::_CIPCode);
            EXPECT_EQ(label, code == "R" ? AtomCip::R : AtomCip::S) << code;
        }
    }
    EXPECT_EQ(labelledAtoms, 2u);
}

TEST(ToolkitDepiction, CoordinatesAndWedgesShowTheStereo)
{
    const char* cases[] = {"N[C@@H](C)C(=O)O", "C[C@H](O)[C@@H](C)Cl", "F/C=C/C",
                           "C[C@H]1CC[C@@H](C)CC1",
                           "O[C@H]1[C@H](O)[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O"};
    for (const char* smiles : cases) {
        SCOPED_TRACE(smiles);
        ToolkitMolecule molecule;
        ASSERT_TRUE(molecule.readSmiles(smiles));
        ASSERT_TRUE(molecule.depict());
        EXPECT_EQ(molecule.dimension(), 2);
        for (const ToolkitAtom* atom : molecule.atoms())
            EXPECT_TRUE(atom->coordinates().found);
        for (const ToolkitBond* bond : molecule.bonds())
            if (bond->wedgeMark() != WedgeMark::None) {
                ASSERT_NE(bond->narrowEnd(), nullptr);
                EXPECT_TRUE(bond->narrowEnd()->hasStereoSpecified());
            }
        EXPECT_TRUE(molecule.hasCorrectAtomStereoDepiction());
        EXPECT_TRUE(molecule.hasCorrectBondStereoDepiction());

        // The drawing alone gives back the stereo.
        const std::string before = molecule.writeSmiles(isomericFlags);
        ASSERT_TRUE(molecule.perceiveStereoFromWedges());
        EXPECT_EQ(molecule.writeSmiles(isomericFlags), before);
        EXPECT_EQ(before, rdkitCanonical(smiles));
    }
}

TEST(ToolkitDepiction, WrongWedgeFailsTheCorrectnessTest)
{
    ToolkitMolecule molecule;
    ASSERT_TRUE(molecule.readSmiles("N[C@@H](C)C(=O)O"));
    ASSERT_TRUE(molecule.depict());
    for (ToolkitBond* bond : molecule.bonds())
        if (bond->wedgeMark() != WedgeMark::None)
            bond->setWedge(bond->wedgeMark() == WedgeMark::Solid ? WedgeMark::Hashed
                                                                 : WedgeMark::Solid,
                           bond->narrowEnd());
    EXPECT_FALSE(molecule.hasCorrectAtomStereoDepiction());
}

namespace {

/// The stereo, coordinates and wedges a depiction left, bit for bit.
std::string depictionState(const ToolkitMolecule& molecule)
{
    std::ostringstream state;
    state << std::hexfloat << "dimension " << molecule.dimension() << "\n"
          << molecule.writeSmiles(isomericFlags) << "\n";
    for (const ToolkitAtom* atom : molecule.atoms()) {
        const Coordinates c = atom->coordinates();
        state << c.found << " " << c.x << " " << c.y << " stereo "
              << atom->stereo(atom->neighbours()) << "\n";
    }
    for (const ToolkitBond* bond : molecule.bonds())
        state << bond->wedgeMark() << " "
              << (bond->narrowEnd() ? int(bond->narrowEnd()->index()) : -1) << " stereo "
              << bond->stereo(nullptr, nullptr) << "\n";
    return state.str();
}

} // namespace

// Depicting and perceiving the stereo from the new wedges in one step reads the wedges once; it
// gives what depict() and then perceiveStereoFromWedges() give, also where the wedges do not
// read back as the stereo or the molecule is too large to depict.
TEST(ToolkitDepiction, DepictingThenPerceivingInOneStepIsDepictThenPerceive)
{
    std::vector<std::string> cases = {
        "N[C@@H](C)C(=O)O",      "C[C@H](O)[C@@H](C)Cl", "F/C=C/C",
        "C[C@H]1CC[C@@H](C)CC1", "C1CCCC/C=C/CCC1",      "CC(C)CC1=CC=C(C=C1)C(C)C(=O)O",
        "C/C=C/C=C\\C",          "[C@H](F)(Cl)Br",       "CC=[C@]=CC"};
    std::ifstream sample("/usr/share/RDKit/Contrib/NIBRSubstructureFilters/examples/"
                         "chembl24_structs_randomtestSample_100.csv");
    std::string line;
    std::getline(sample, line);
    while (std::getline(sample, line))
        cases.push_back(line.substr(line.find(',') + 1, line.rfind(',') - line.find(',') - 1));
    ASSERT_GE(cases.size(), 100u);
    // Too many atoms to depict: both leave it as it was.
    std::string chain;
    for (std::size_t atom = 0; atom <= maximumDepictionAtoms; ++atom)
        chain += "C";
    cases.push_back(chain);
    int readBack = 0;
    int keptUnread = 0;
    for (const std::string& smiles : cases) {
        SCOPED_TRACE(smiles.substr(0, 80));
        ToolkitMolecule twoSteps;
        ToolkitMolecule oneStep;
        ASSERT_TRUE(twoSteps.readSmiles(smiles));
        ASSERT_TRUE(oneStep.readSmiles(smiles));
        const bool depicted = twoSteps.depict();
        if (depicted || twoSteps.dimension() == 2)
            twoSteps.perceiveStereoFromWedges();
        EXPECT_EQ(oneStep.depictThenPerceiveStereoFromWedges(), depicted);
        EXPECT_EQ(depictionState(oneStep), depictionState(twoSteps));
        readBack += depicted;
        keptUnread += !depicted && twoSteps.dimension() == 2;
    }
    // Most wedges read back; a trans ten-ring and a macrocycle keep a layout whose wedges do not,
    // and the chain is not depicted.
    EXPECT_GT(readBack, 90);
    EXPECT_GE(keptUnread, 2);
    EXPECT_EQ(readBack + keptUnread + 1, int(cases.size()));
}

TEST(ToolkitPlacement, HydrogensGoIntoTheLargestGap)
{
    ToolkitMolecule molecule;
    ToolkitAtom* o = molecule.newAtom(8);
    ToolkitAtom* c = molecule.newAtom(6);
    ToolkitAtom* h = molecule.newAtom(1);
    molecule.newBond(o, c, 1);
    molecule.newBond(o, h, 1);
    o->setCoordinates(0, 0, 0);
    c->setCoordinates(1.5, 0, 0);
    EXPECT_FALSE(molecule.placeHydrogens()); // not yet a 2D molecule
    molecule.setDimension(2);
    ASSERT_TRUE(molecule.placeHydrogens());
    const Coordinates p = h->coordinates();
    ASSERT_TRUE(p.found);
    EXPECT_NEAR(p.x, -1.5, 1e-9);
    EXPECT_NEAR(p.y, 0.0, 1e-9);

    ToolkitMolecule bare;
    bare.setDimension(2);
    bare.newAtom(6)->setCoordinates(0, 0, 0);
    EXPECT_FALSE(bare.placeHydrogens());
}
