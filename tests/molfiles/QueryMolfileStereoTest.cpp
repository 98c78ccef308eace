// A written query molfile, read by an independent reader (RDKit) as the database reads it: its
// wedges give the configuration of the structure the query was built from, its double bonds
// are open where the query leaves them open, and its aromatic bonds read.

#include "molfiles/QueryMolfileWriter.h"
#include "molfiles/ToolkitConversion.h"

#include "chemistry/Atom.h"
#include "chemistry/TetrahedralCentre.h"

#include "query/QueryGraphOperations.h"
#include "query/StereoConstraints.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/RingInfo.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

/// CIP label ("R" or "S") by atom index.
using CipLabels = std::map<unsigned int, std::string>;

CipLabels cipLabels(RDKit::ROMol& molecule)
{
    RDKit::MolOps::assignStereochemistry(molecule, true, true);
    CipLabels labels;
    for (const RDKit::Atom* atom : molecule.atoms()) {
        std::string label;
        if (atom->getPropIfPresent(RDKit::common_properties::_CIPCode, label))
            labels[atom->getIdx()] = label;
    }
    return labels;
}

/// The query of the heavy atoms alone, as drawn with implicit hydrogens: each centre's
/// constraint comes from the full drawing, with its hydrogen as the ligand left out.
SubstructureSearchQueryPtr heavyAtomQuery(const corvane::Molecule& molecule)
{
    auto query = boost::make_shared<SubstructureSearchQuery>();
    corvane::AtomBondMap map;
    buildQueryFromMolecule(molecule, corvane::MolecularFragment(), *query, map,
                           QueryBuildOption::ElementType);
    for (const corvane::AtomPtr& atom : molecule.atoms()) {
        corvane::TetrahedralCentre centre = molecule.computeTetrahedralCentre(atom);
        const auto [centreIndex, found] = query->indexOfAtom(map.mappedAtom(atom));
        if (!centre.hasParity() || !found)
            continue;
        std::vector<std::size_t> indices;
        std::vector<corvane::AtomPtr> ligands;
        for (const auto neighbour : corvane::adjacentVertexRange(*query, centreIndex)) {
            if (indices.size() == 3)
                break;
            indices.push_back(neighbour);
            ligands.push_back(map.atomMappedTo(corvane::graphVertex(*query, neighbour)));
        }
        if (indices.size() < 3)
            continue;
        centre.setLigandOrder(ligands[0], ligands[1], ligands[2]);
        EXPECT_EQ(centre.ligand2(), ligands[0]);
        query->addSubstructureConstraint(boost::make_shared<TetrahedralStereoConstraint>(
            centreIndex, indices[0], indices[1], indices[2], centre.parity()));
    }
    return query;
}

struct StereoCase
{
    const char* name;
    const char* smiles;
    CipLabels expected;
};

/// Writes the query and compares RDKit's reading of the text with the source SMILES.
void expectSourceConfiguration(const StereoCase& stereoCase, const SubstructureSearchQuery& query,
                               RDKit::ROMol& source)
{
    ASSERT_EQ(findSubstructureConstraints<TetrahedralStereoConstraint>(query).size(),
              stereoCase.expected.size());
    const std::string text = writeQueryMolfileV2000(query);
    ASSERT_FALSE(text.empty());
    std::unique_ptr<RDKit::RWMol> written;
    try {
        written.reset(RDKit::MolBlockToMol(text, true, true));
    } catch (const std::exception& error) {
        FAIL() << error.what() << "\n" << text;
    }
    ASSERT_TRUE(written) << text;
    ASSERT_EQ(written->getNumAtoms(), source.getNumAtoms()) << text;
    for (unsigned int index = 0; index < source.getNumAtoms(); ++index)
        ASSERT_EQ(written->getAtomWithIdx(index)->getAtomicNum(),
                  source.getAtomWithIdx(index)->getAtomicNum())
            << "atom " << index;
    EXPECT_EQ(cipLabels(*written), stereoCase.expected) << text;
}

} // namespace

TEST(QueryMolfileStereo, RdkitReadsTheWrittenWedgesAsTheSourceConfiguration)
{
    const StereoCase cases[] = {
        {"L-alanine", "N[C@@H](C)C(=O)O", {{1, "S"}}},
        {"D-alanine", "N[C@H](C)C(=O)O", {{1, "R"}}},
        {"(R)-butan-2-ol", "CC[C@@H](C)O", {{2, "R"}}},
        {"(S)-butan-2-ol", "CC[C@H](C)O", {{2, "S"}}},
        {"four heavy neighbours", "CC[C@](C)(O)C(=O)O", {{2, "S"}}},
        {"four heavy neighbours, inverted", "CC[C@@](C)(O)C(=O)O", {{2, "R"}}},
        {"L-threonine, two centres", "C[C@@H](O)[C@H](N)C(=O)O", {{1, "R"}, {3, "S"}}},
        {"ring centre", "C[C@@H]1CCCC(=O)C1", {{1, "R"}}},
        // Bridgeheads: three ring bonds, so only the hydrogen's bond is outside the rings.
        {"fused ring centres", "O=C1CC[C@@H]2CCCC[C@@H]2C1", {{4, "S"}, {9, "R"}}},
        {"ring centre, four heavy neighbours", "C[C@]1(O)CCCC(=O)C1", {{1, "S"}}},
        // Two aromatic rings at the centre: a reader keeps the centre only when their bonds
        // are written aromatic.
        {"two aryl neighbours", "Cc1ccccc1[C@@H](c1ccccc1)N(C)C", {{7, "R"}}},
        {"two aryl neighbours, inverted", "Cc1ccccc1[C@H](c1ccccc1)N(C)C", {{7, "S"}}},
        {"aryl and pyridyl neighbours", "OC[C@H](c1ccccc1)c1ccccn1", {{2, "R"}}},
        {"naphthyl and aryl neighbours", "C[C@@H](c1ccc2ccccc2c1)c1ccccc1O", {{1, "S"}}},
        // Joined ring centres, whose only bonds outside rings join them: each gets a wedge of
        // its own.
        {"bicyclohexyl centres",
         "C[C@@H]1CCCC[C@H]1[C@H]1CCCC[C@@H]1C",
         {{1, "R"}, {6, "R"}, {7, "S"}, {12, "S"}}},
    };
    for (const StereoCase& stereoCase : cases) {
        SCOPED_TRACE(stereoCase.name);
        const std::unique_ptr<RDKit::RWMol> source(RDKit::SmilesToMol(stereoCase.smiles));
        ASSERT_TRUE(source);
        ASSERT_EQ(cipLabels(*source), stereoCase.expected) << "the table's own labels";
        const corvane::MoleculePtr molecule = moleculeFromSmiles(stereoCase.smiles);
        ASSERT_TRUE(molecule);
        {
            SCOPED_TRACE("hydrogens on the centres drawn");
            const SubstructureSearchQueryPtr query = makeQueryFromMolecule(
                *molecule, QueryBuildOption::ElementType | QueryBuildOption::TetrahedralStereo);
            expectSourceConfiguration(stereoCase, *query, *source);
        }
        {
            SCOPED_TRACE("hydrogens implicit");
            expectSourceConfiguration(stereoCase, *heavyAtomQuery(*molecule), *source);
        }
    }
}

namespace {

std::unique_ptr<RDKit::RWMol> rdkitReading(const std::string& text)
{
    try {
        return std::unique_ptr<RDKit::RWMol>(RDKit::MolBlockToMol(text, true, true));
    } catch (const std::exception&) {
        return {};
    }
}

bool findsWithStereo(const std::string& smiles, const RDKit::ROMol& query)
{
    const std::unique_ptr<RDKit::RWMol> target(RDKit::SmilesToMol(smiles));
    RDKit::MatchVectType match;
    return target && RDKit::SubstructMatch(*target, query, match, true, true);
}

} // namespace

// A double bond the query leaves open is written "either", so that no reader takes E or Z from
// the drawn coordinates; a cis/trans constraint is carried by the coordinates.
TEST(QueryMolfileStereo, DoubleBondsAreOpenUnlessTheQueryConstrainsThem)
{
    struct Case
    {
        const char* name;
        const char* smiles;
        bool constrained;
        std::vector<const char*> found;
        std::vector<const char*> missed;
    };
    const Case cases[] = {
        {"nitrostilbene, open",
         "[O-][N+](=O)C(=CC1=CC=CC=C1)C2=CC=CC=C2",
         false,
         {"[O-][N+](=O)/C(=C/c1ccccc1)c1ccccc1", "[O-][N+](=O)/C(=C\\c1ccccc1)c1ccccc1",
          "[O-][N+](=O)C(=Cc1ccccc1)c1ccccc1"},
         {}},
        {"(E)-stilbene, open",
         "C(=C/c1ccccc1)\\c1ccccc1",
         false,
         {"C(=C/c1ccccc1)\\c1ccccc1", "C(=C\\c1ccccc1)\\c1ccccc1"},
         {}},
        {"(E)-stilbene, constrained",
         "C(=C/c1ccccc1)\\c1ccccc1",
         true,
         {"C(=C/c1ccccc1)\\c1ccccc1"},
         {"C(=C\\c1ccccc1)\\c1ccccc1"}},
        {"oxime, open", "O/N=C/c1ccc(Cl)cc1", false, {"O/N=C\\c1ccc(Cl)cc1"}, {}},
        {"cyclohexene", "CC1=CCCCC1", false, {"CC1=CCCCC1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const corvane::MoleculePtr molecule = moleculeFromSmiles(c.smiles);
        ASSERT_TRUE(molecule);
        const QueryBuildOptions options =
            QueryBuildOption::ElementType | QueryBuildOption::FormalCharge |
            QueryBuildOption::OnlyNonZeroCharge |
            (c.constrained ? QueryBuildOption::DoubleBondStereo : QueryBuildOptions(0));
        const SubstructureSearchQueryPtr query = makeQueryFromMolecule(*molecule, options);
        ASSERT_EQ(findSubstructureConstraints<DoubleBondStereoConstraint>(*query).empty(),
                  !c.constrained);
        const std::string text = writeQueryMolfileV2000(*query);
        const std::unique_ptr<RDKit::RWMol> written = rdkitReading(text);
        ASSERT_TRUE(written) << text;
        for (const char* smiles : c.found)
            EXPECT_TRUE(findsWithStereo(smiles, *written)) << smiles << "\n" << text;
        for (const char* smiles : c.missed)
            EXPECT_FALSE(findsWithStereo(smiles, *written)) << smiles << "\n" << text;
        // Only double bonds outside rings are ever crossed.
        const RDKit::RingInfo& rings = *written->getRingInfo();
        for (const RDKit::Bond* bond : written->bonds())
            if (bond->getStereo() == RDKit::Bond::STEREOANY)
                EXPECT_TRUE(bond->getBondType() == RDKit::Bond::DOUBLE &&
                            rings.numBondRings(bond->getIdx()) == 0);
    }
}

// Drawn aromatic systems are written aromatic, and a file is written only as a reader can
// Kekulize it: the fused heteroaromatics and dyes read, and find the molecule they came from.
TEST(QueryMolfileStereo, AromaticSystemsReadAndFindTheirMolecule)
{
    const char* const structures[] = {
        "CC1=CN2N=NN=C2C(=C1)[N+]([O-])=O",
        "CCN(CC)C1=CC=C2C=C3C=CC(C=C3OC2=C1)=[N+](CC)CC",
        "OC(=O)C1=C(C=CC=C1)C2=C3C=CC(=O)C(=C3OC4=C2C=CC(=C4Br)O)Br",
        "Cn1cnc2c1c(=O)n(C)c(=O)n2C",
        "c1ccc2[nH]ccc2c1",
        "c1nc2cncnc2[nH]1",
        "O=c1ccc2ccccc2o1",
        "C[n+]1ccccc1",
    };
    for (const char* smiles : structures) {
        SCOPED_TRACE(smiles);
        const corvane::MoleculePtr molecule = moleculeFromSmiles(smiles);
        ASSERT_TRUE(molecule);
        const SubstructureSearchQueryPtr query = makeQueryFromMolecule(
            *molecule, QueryBuildOption::ElementType | QueryBuildOption::FormalCharge |
                           QueryBuildOption::OnlyNonZeroCharge);
        std::vector<std::string> dropped;
        const std::string text = writeQueryMolfileV2000(*query, dropped);
        const std::unique_ptr<RDKit::RWMol> written = rdkitReading(text);
        ASSERT_TRUE(written) << text;
        EXPECT_TRUE(findsWithStereo(smiles, *written)) << text;
        // Written aromatic unless the system has no Kekulé form as written, which is reported.
        bool aromatic = false;
        for (const RDKit::Bond* bond : written->bonds())
            aromatic = aromatic || bond->getIsAromatic();
        EXPECT_NE(aromatic, !dropped.empty()) << text;
    }
}
