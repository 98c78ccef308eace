// The wedges of a written query molfile, read by an independent reader (RDKit), give the
// configuration of the structure the query was built from.

#include "molfiles/QueryMolfileWriter.h"
#include "molfiles/ToolkitConversion.h"

#include "chemistry/Atom.h"
#include "chemistry/TetrahedralCentre.h"

#include "query/QueryGraphOperations.h"
#include "query/StereoConstraints.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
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
