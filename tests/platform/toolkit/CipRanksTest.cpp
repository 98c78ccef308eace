// The legacy CIP ranks the layout orders bonds by: the same ranks as RDKit's own ranking on a
// real corpus, the paste shapes and hand-picked atoms, and work that grows linearly with a chain
// where RDKit's grows with its square.

#include "toolkit/CipRanks.h"
#include "../../../bench/sketcher/PasteShapes.h"

#include <GraphMol/Chirality.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using benchdata::Shape;

std::unique_ptr<RDKit::RWMol> readSmiles(const std::string& text)
{
    try {
        return std::unique_ptr<RDKit::RWMol>(RDKit::SmilesToMol(text));
    } catch (...) {
        return nullptr;
    }
}

/// Ours against RDKit's on two copies of the molecule: the returned ranks and the ranks left on
/// the atoms.
void expectRDKitRanks(const RDKit::ROMol& mol)
{
    RDKit::RWMol theirs(mol);
    RDKit::RWMol ours(mol);
    RDKit::UINT_VECT expected;
    RDKit::Chirality::assignAtomCIPRanks(theirs, expected);
    const std::vector<unsigned int> found = toolkit::detail::assignLegacyCipRanks(ours);
    ASSERT_EQ(found, std::vector<unsigned int>(expected.begin(), expected.end()));
    for (const RDKit::Atom* atom : ours.atoms())
        ASSERT_EQ(atom->getProp<unsigned int>(RDKit::common_properties::_CIPRank),
                  expected[atom->getIdx()]);
}

TEST(LegacyCipRanks, AreRDKitsOnTheNciCorpusWithAndWithoutHydrogenAtoms)
{
    std::ifstream in("/usr/share/RDKit/Data/NCI/first_5K.smi");
    ASSERT_TRUE(in) << "rdkit-data is not installed";
    int read = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string text;
        fields >> text;
        const auto mol = readSmiles(text);
        if (!mol)
            continue;
        ++read;
        SCOPED_TRACE(text);
        expectRDKitRanks(*mol);
        // As the layout sees a molecule whose hydrogens the toolkit made atoms.
        RDKit::RWMol withHydrogens(*mol);
        RDKit::MolOps::addHs(withHydrogens);
        expectRDKitRanks(withHydrogens);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(read, 4900);
}

TEST(LegacyCipRanks, AreRDKitsForThePasteShapesAndSpecialAtoms)
{
    std::vector<std::string> texts = {
        // Isotopes above and below the common one, map numbers, charges, phosphorus double
        // bonds, aromatic rings, a dummy atom, disconnected parts, one atom, hydrogen atoms.
        "[13CH3]C[12CH3]",
        "[2H]C([3H])C",
        "[CH3:1]C[CH3:2]",
        "C[N+](C)(C)C.[Cl-]",
        "CP(=O)(O)OC",
        "CC(C)P(=O)(C)C",
        "c1ccccc1Cc1ccncc1",
        "*CC*",
        "CC.CC.CCC",
        "C",
        "[H][H]",
        "OC[C@H](C)O",
        "C/C=C/C=C\\C",
        "C1CC2(C1)CC1(C2)CCC1",
        "[Na+].[O-]C(=O)C",
        "FC(Cl)(Br)I",
    };
    for (const Shape shape : benchdata::shapes)
        for (const std::size_t atoms : {60, 400, 800})
            texts.push_back(benchdata::shapeText(shape, atoms));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        const auto mol = readSmiles(text);
        ASSERT_TRUE(mol);
        expectRDKitRanks(*mol);
    }
}

TEST(LegacyCipRanks, WorkGrowsLinearlyWithTheMolecule)
{
    for (const Shape shape : benchdata::shapes) {
        SCOPED_TRACE(benchdata::shapeName(shape));
        std::uint64_t work[2] = {};
        for (int i = 0; i < 2; ++i) {
            const auto mol = readSmiles(benchdata::shapeText(shape, i == 0 ? 200 : 800));
            ASSERT_TRUE(mol);
            const std::uint64_t before = toolkit::detail::legacyCipRankWork();
            toolkit::detail::assignLegacyCipRanks(*mol);
            work[i] = toolkit::detail::legacyCipRankWork() - before;
        }
        // RDKit's rounds revisit every atom: a chain four times as long costs about 16 times.
        EXPECT_GT(work[0], 0u);
        EXPECT_LE(double(work[1]), 4.6 * double(work[0])) << work[0] << " -> " << work[1];
    }
}

} // namespace
