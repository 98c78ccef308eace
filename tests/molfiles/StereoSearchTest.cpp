// Stereo criteria searched in molecules read through the toolkit, with and without positions and
// with hydrogens ignored or kept. RDKit, matching with chirality, is the independent reference.

#include "molfiles/ToolkitConversion.h"

#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"
#include "smarts/SmartsReader.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using corvane::MoleculePtr;

namespace {

// Unreadable input throws, because a plain false would look like "no match" and agree with the
// many cases where no match is expected.
bool rdkitFinds(const std::string& pattern, const std::string& smiles)
{
    const std::unique_ptr<RDKit::RWMol> query(RDKit::SmartsToMol(pattern));
    const std::unique_ptr<RDKit::RWMol> target(RDKit::SmilesToMol(smiles));
    if (!query || !target)
        throw std::runtime_error("RDKit cannot read " + pattern + " or " + smiles);
    RDKit::SubstructMatchParameters parameters;
    // Without this RDKit ignores the chirality of the pattern, and the other stereoisomer would
    // count as a match.
    parameters.useChirality = true;
    parameters.maxMatches = 1;
    return !RDKit::SubstructMatch(*target, *query, parameters).empty();
}

// Reads the SMILES directly and converts it without coordinates. Unreadable text gives an empty
// pointer, which the caller has to check before searching.
MoleculePtr withoutPositions(const std::string& smiles)
{
    toolkit::ToolkitMolecule toolkitMolecule;
    if (!toolkitMolecule.readSmiles(smiles))
        return {};
    return convertWithoutCoordinates(toolkitMolecule);
}

// Tells only whether a match exists, so one match is enough. A pattern that cannot be read throws,
// for the same reason as in rdkitFinds; the molecule must not be null, since it is dereferenced.
bool weFind(const std::string& pattern, const MoleculePtr& molecule, bool ignoreHydrogens)
{
    const auto query = parseSmartsQuery(pattern);
    if (!query)
        throw std::runtime_error("we cannot read " + pattern);
    SubstructureSearcher searcher;
    // This flag carries the choice between ignoring and keeping hydrogens, which the tests run
    // both ways.
    searcher.setFlag(ignoreHydrogens);
    searcher.setMaxMatches(1);
    return !searcher.search(*molecule, query).empty();
}

struct StereoFamily
{
    const char* pattern;
    // The order matters: the first entry is the one molecule expected to match, and the test
    // recognises it by its place in this list.
    std::vector<const char*> molecules; // the pattern's own molecule first
};

// Each pattern against its own molecule, its other stereoisomer and the unspecified compound.
const StereoFamily families[] = {
    {"C[C@@H](O)CC", {"C[C@@H](O)CC", "C[C@H](O)CC", "CC(O)CC"}},
    {"C[C@H](O)CC", {"C[C@H](O)CC", "C[C@@H](O)CC", "CC(O)CC"}},
    {"N[C@@H](C)C(=O)O", {"N[C@@H](C)C(=O)O", "N[C@H](C)C(=O)O", "NC(C)C(=O)O"}},
    {"O[C@@H]1CCCCC1N", {"O[C@@H]1CCCCC1N", "O[C@H]1CCCCC1N", "OC1CCCCC1N"}},
    {"F[C@](Cl)(Br)I", {"F[C@](Cl)(Br)I", "F[C@@](Cl)(Br)I", "FC(Cl)(Br)I"}},
    {"C/C=C/c1ccccc1", {"C/C=C/c1ccccc1", "C/C=C\\c1ccccc1", "CC=Cc1ccccc1"}},
    {"C/C=C\\c1ccccc1", {"C/C=C\\c1ccccc1", "C/C=C/c1ccccc1", "CC=Cc1ccccc1"}},
    {"F/C=C/C=C\\Cl", {"F/C=C/C=C\\Cl", "F/C=C/C=C/Cl", "FC=CC=CCl"}},
    // Sulfinyl, sulfonium, phosphine, arsine and selenoxide centres: a lone pair is the fourth.
    {"C[S@](=O)CC", {"C[S@](=O)CC", "C[S@@](=O)CC", "CS(=O)CC"}},
    {"[S@@](C)(=O)CC", {"CC[S@@](C)=O", "CC[S@](C)=O", "CCS(C)=O"}},
    {"O=[S@]1CCCCC1C", {"O=[S@]1CCCCC1C", "O=[S@@]1CCCCC1C", "O=S1CCCCC1C"}},
    {"CCN1c2ccccc2[S@](=O)c2cc([N+](=O)[O-])ccc21",
     {"CCN1c2ccccc2[S@](=O)c2cc([N+](=O)[O-])ccc21", "CCN1c2ccccc2[S@@](=O)c2cc([N+](=O)[O-])ccc21",
      "CCN1c2ccccc2S(=O)c2cc([N+](=O)[O-])ccc21"}},
    {"C[S@+](CC)CCC", {"C[S@+](CC)CCC", "C[S@@+](CC)CCC", "C[S+](CC)CCC"}},
    {"C[P@](CC)CCC", {"C[P@](CC)CCC", "C[P@@](CC)CCC", "CP(CC)CCC"}},
    {"C[As@@](CC)c1ccccc1", {"C[As@@](CC)c1ccccc1", "C[As@](CC)c1ccccc1", "C[As](CC)c1ccccc1"}},
    {"C[Se@](=O)CC", {"C[Se@](=O)CC", "C[Se@@](=O)CC", "C[Se](=O)CC"}},
};

} // namespace

// Sixteen families of three molecules, each searched with and without positions and with hydrogens
// kept and ignored, make 192 searches. Neither choice may change the answer.
TEST(StereoSearch, FindsOwnConfigurationInMoleculesWithAndWithoutPositions)
{
    for (const StereoFamily& family : families) {
        for (const char* smiles : family.molecules) {
            // RDKit is asked once per pair, and its answer is the expected value for all four
            // searches below.
            const bool expected = rdkitFinds(family.pattern, smiles);
            // Checks the table itself against RDKit. The comparison is between pointers, not
            // texts; it works because smiles is a copy of an element of the same vector, so it
            // equals front() for the first entry.
            EXPECT_EQ(expected, smiles == family.molecules.front())
                << family.pattern << " in " << smiles << " (RDKit)";
            const MoleculePtr drawn = moleculeFromSmiles(smiles);
            const MoleculePtr bare = withoutPositions(smiles);
            ASSERT_TRUE(drawn && bare) << smiles;
            for (const bool ignoreHydrogens : {false, true}) {
                SCOPED_TRACE(std::string(family.pattern) + " in " + smiles +
                             (ignoreHydrogens ? ", hydrogens ignored" : ", hydrogens kept"));
                EXPECT_EQ(weFind(family.pattern, drawn, ignoreHydrogens), expected) << "laid out";
                EXPECT_EQ(weFind(family.pattern, bare, ignoreHydrogens), expected)
                    << "without positions";
            }
        }
    }
}

// A hydrogen that stands in for the centre's own must have one to stand for, and the other
// criteria of the pattern keep holding.
TEST(StereoSearch, IgnoredHydrogenStandsOnlyForAHydrogenOfTheCentre)
{
    struct Case
    {
        const char* pattern;
        const char* smiles;
    };
    // In the first case the centre bears F, Cl, Br and I, so the pattern's hydrogen has nothing to
    // stand for. The last case is the same with a second methyl in the hydrogen's place. The
    // middle ones pair a centre that has its hydrogen with both configurations.
    const Case cases[] = {
        {"F[C@@H](Cl)Br", "F[C@](Cl)(Br)I"},
        {"F[C@@H](Cl)Br", "F[C@@H](Cl)Br"},
        {"F[C@@H](Cl)Br", "F[C@H](Cl)Br"},
        {"F[C@@H](Cl)C(F)(F)F", "F[C@@H](Cl)C(F)(F)F"},
        {"F[C@@H](Cl)C(F)(F)F", "F[C@H](Cl)C(F)(F)F"},
        {"C[C@@H](O)CC", "C[C@@](C)(O)CC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.smiles);
        const MoleculePtr molecule = moleculeFromSmiles(c.smiles);
        ASSERT_TRUE(molecule);
        // Only the search that ignores hydrogens is run here. RDKit still treats the H in [C@@H]
        // as a condition on the atom, so its answer is the strict one.
        EXPECT_EQ(weFind(c.pattern, molecule, true), rdkitFinds(c.pattern, c.smiles));
    }
}
