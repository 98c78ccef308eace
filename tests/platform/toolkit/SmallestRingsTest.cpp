// The rings that the toolkit keeps per graph against a new search by RDKit: on real structures,
// on graphs alike in size, after edits of toolkit molecules through their public operations,
// and on two threads at once.

#include "toolkit/SmallestRings.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/RingInfo.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace toolkit;

namespace {

using RingLists = std::pair<std::vector<std::vector<int>>, std::vector<std::vector<int>>>;

RingLists ringListsOf(const RDKit::ROMol& mol)
{
    const RDKit::RingInfo* rings = mol.getRingInfo();
    return {rings->atomRings(), rings->bondRings()};
}

/// RDKit's own search on a copy whose ring information was dropped.
RingLists freshRings(const RDKit::ROMol& mol)
{
    RDKit::RWMol copy(mol);
    copy.getRingInfo()->reset();
    RDKit::MolOps::findSSSR(copy);
    return ringListsOf(copy);
}

/// The rings findSmallestRings gives a copy whose ring information was dropped.
RingLists keptRings(const RDKit::ROMol& mol)
{
    RDKit::RWMol copy(mol);
    copy.getRingInfo()->reset();
    detail::findSmallestRings(copy);
    return ringListsOf(copy);
}

/// Everything a ring search leaves on a molecule, and the symmetrised set the depiction reads of
/// it.
struct RingState
{
    RingLists rings;
    std::optional<RDKit::VECT_INT_VECT> extraRings;
    RDKit::VECT_INT_VECT symmetrised;

    bool operator==(const RingState&) const = default;
};

/// The state after `search` on a copy whose ring information and extra rings were dropped.
RingState ringStateAfter(const RDKit::ROMol& mol, const std::function<void(RDKit::ROMol&)>& search)
{
    RDKit::RWMol copy(mol);
    copy.getRingInfo()->reset();
    copy.clearProp(RDKit::common_properties::extraRings);
    search(copy);
    RingState state;
    state.rings = ringListsOf(copy);
    RDKit::VECT_INT_VECT extra;
    if (copy.getPropIfPresent(RDKit::common_properties::extraRings, extra))
        state.extraRings = extra;
    RDKit::MolOps::symmetrizeSSSR(copy, state.symmetrised);
    return state;
}

RingState freshRingState(const RDKit::ROMol& mol)
{
    return ringStateAfter(mol, [](RDKit::ROMol& copy) { RDKit::MolOps::findSSSR(copy); });
}

RingState keptRingState(const RDKit::ROMol& mol)
{
    return ringStateAfter(mol, [](RDKit::ROMol& copy) { detail::findSmallestRings(copy); });
}

std::string benzamideChain(int units)
{
    std::string text;
    for (int i = 0; i < units; ++i)
        text += "c1ccc(cc1)C(=O)N";
    return text + "C";
}

/// The NCI structures, then ring systems whose smallest set is not unique (cubane), bridged and
/// spiro systems, parts without rings and several fragments, and a 496-atom chain.
std::vector<std::string> ringCorpus()
{
    std::vector<std::string> texts;
    std::ifstream in("/usr/share/RDKit/Data/NCI/first_200.props.sdf");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(">  <SMILES>", 0) == 0 && std::getline(in, line))
            texts.push_back(line);
    for (const char* text :
         {"C12C3C4C1C5C2C3C45", "C1C2CC3CC1CC(C2)C3", "C1CC2CCC1CC2", "C1CCC2(CC1)CCCC2", "CCO",
          "c1ccccc1.C1CC1.C", "C1CC12CC2", "c1ccc2c(c1)ccc1ccccc12", "C1CCCCCCCCCCCCCCCCCCCCCCC1"})
        texts.emplace_back(text);
    texts.push_back(benzamideChain(55));
    return texts;
}

std::unique_ptr<RDKit::RWMol> readRDKit(const std::string& smiles)
{
    try {
        return std::unique_ptr<RDKit::RWMol>(RDKit::SmilesToMol(smiles));
    } catch (...) {
        return {};
    }
}

/// Every structure's kept rings equal a fresh search: the first time (searched), right after
/// (copied), and again after more graphs than are kept came in between.
void expectCorpusAgrees(const std::vector<std::string>& texts)
{
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            const std::unique_ptr<RDKit::RWMol> mol = readRDKit(text);
            if (!mol)
                continue;
            const RingLists fresh = freshRings(*mol);
            EXPECT_EQ(keptRings(*mol), fresh);
            EXPECT_EQ(keptRings(*mol), fresh);
            const RingState freshState = freshRingState(*mol);
            EXPECT_EQ(keptRingState(*mol), freshState);
            EXPECT_EQ(keptRingState(*mol), freshState);
        }
}

RDKit::RWMol chain(int atoms)
{
    RDKit::RWMol mol;
    for (int i = 0; i < atoms; ++i)
        mol.addAtom(new RDKit::Atom(6), false, true);
    return mol;
}

void addBonds(RDKit::RWMol& mol, const std::vector<std::pair<unsigned int, unsigned int>>& bonds)
{
    for (const auto& [begin, end] : bonds)
        mol.addBond(begin, end, RDKit::Bond::SINGLE);
}

} // namespace

TEST(SmallestRings, KeptRingsOfRealStructuresEqualAFreshSearch)
{
    detail::forgetKeptRings();
    const std::vector<std::string> texts = ringCorpus();
    ASSERT_GT(texts.size(), 200u);
    expectCorpusAgrees(texts);
}

TEST(SmallestRings, GraphsAlikeInSizeGetTheirOwnRings)
{
    detail::forgetKeptRings();
    struct Case
    {
        const char* name;
        std::vector<std::pair<unsigned int, unsigned int>> bonds;
    };
    // Six atoms and six bonds each; the same ring with its bonds in another order or turned, a
    // smaller ring with a tail, a ring opened and closed elsewhere.
    const std::vector<Case> cases = {
        {"six-ring", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}},
        {"six-ring, bonds in another order", {{5, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {"six-ring, one bond turned", {{1, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}},
        {"four-ring with a tail", {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {3, 4}, {4, 5}}},
        {"three-rings sharing an atom", {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 2}}},
        {"six-ring again", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}},
        {"five-ring with a tail", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {4, 5}}},
        {"no ring, one atom alone", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            RDKit::RWMol mol = chain(6);
            addBonds(mol, c.bonds);
            mol.updatePropertyCache(false);
            const RingLists fresh = freshRings(mol);
            EXPECT_EQ(keptRings(mol), fresh);
        }
    // One more atom, the same bonds: another graph.
    RDKit::RWMol larger = chain(7);
    addBonds(larger, cases.front().bonds);
    larger.updatePropertyCache(false);
    EXPECT_EQ(keptRings(larger), freshRings(larger));
}

TEST(SmallestRings, RingInformationAlreadyThereIsKept)
{
    detail::forgetKeptRings();
    RDKit::RWMol mol = chain(6);
    addBonds(mol, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}});
    mol.updatePropertyCache(false);
    // Deliberately not the ring there is: a search would replace it.
    mol.getRingInfo()->initialize();
    mol.getRingInfo()->addRing({0, 1, 2}, {0, 1, 2});
    detail::findSmallestRings(mol);
    const RingLists expected{{{0, 1, 2}}, {{0, 1, 2}}};
    EXPECT_EQ(ringListsOf(mol), expected);
}

TEST(SmallestRings, EachThreadKeepsItsOwnRings)
{
    detail::forgetKeptRings();
    std::vector<std::string> first = {"c1ccccc1", "C1CC2CCC1CC2", "C12C3C4C1C5C2C3C45",
                                      benzamideChain(20)};
    std::vector<std::string> second = {"C1CCC2(CC1)CCCC2", "c1ccc2c(c1)ccc1ccccc12", "C1CC1",
                                       benzamideChain(21)};
    bool otherFailed = false;
    std::thread other([&] {
        for (int round = 0; round < 3; ++round)
            for (const std::string& text : second) {
                const std::unique_ptr<RDKit::RWMol> mol = readRDKit(text);
                otherFailed = otherFailed || !mol || keptRings(*mol) != freshRings(*mol);
            }
    });
    for (int round = 0; round < 3; ++round)
        for (const std::string& text : first) {
            SCOPED_TRACE(text);
            const std::unique_ptr<RDKit::RWMol> mol = readRDKit(text);
            ASSERT_TRUE(mol);
            EXPECT_EQ(keptRings(*mol), freshRings(*mol));
        }
    other.join();
    EXPECT_FALSE(otherFailed);
}

namespace {

/// What the perception that searches rings gives: both aromaticity models, the Kekulé form and
/// the depiction's coordinates. With `fresh`, the kept rings are dropped before each step.
struct Perceived
{
    std::vector<int> daylight;
    std::vector<int> strict;
    std::vector<int> orders;
    std::vector<double> coordinates;

    bool operator==(const Perceived&) const = default;
};

Perceived perceive(ToolkitMolecule& molecule, bool fresh)
{
    const auto step = [fresh] {
        if (fresh)
            detail::forgetKeptRings();
    };
    Perceived result;
    step();
    molecule.assignAromaticFlags(AromaticityModel::Daylight);
    for (const ToolkitBond* bond : molecule.bonds())
        result.daylight.push_back(bond->isAromatic());
    step();
    molecule.assignAromaticFlags(AromaticityModel::Strict);
    for (const ToolkitAtom* atom : molecule.atoms())
        result.strict.push_back(atom->isAromatic());
    for (const ToolkitBond* bond : molecule.bonds())
        result.strict.push_back(bond->isAromatic());
    step();
    molecule.kekulize();
    for (const ToolkitBond* bond : molecule.bonds())
        result.orders.push_back(bond->order());
    step();
    molecule.depict();
    for (const ToolkitAtom* atom : molecule.atoms()) {
        result.coordinates.push_back(atom->coordinates().x);
        result.coordinates.push_back(atom->coordinates().y);
    }
    return result;
}

ToolkitBond* bondOf(ToolkitMolecule& molecule, unsigned int a, unsigned int b)
{
    return molecule.bondBetween(molecule.atomAt(a), molecule.atomAt(b));
}

} // namespace

TEST(SmallestRings, PerceptionAfterEditsAgreesWithAFreshSearch)
{
    using Edit = std::function<void(ToolkitMolecule&)>;
    struct Step
    {
        const char* name;
        Edit edit;
    };
    // Naphthalene with a side chain (atoms 0-5 and 10-13 the rings, 6-9 the chain), edited so that
    // its graph leaves and comes back to ones seen before, in another bond order.
    const char* start = "c1ccc2cc(CC(=O)N)ccc2c1";
    const std::vector<Step> steps = {
        {"as read",
         [](ToolkitMolecule&) {
         }},
        {"hydrogens made explicit",
         [](ToolkitMolecule& m) {
             for (ToolkitAtom* atom : m.atoms())
                 m.makeHydrogensExplicit(atom);
         }},
        {"hydrogens suppressed",
         [](ToolkitMolecule& m) {
             m.suppressHydrogens({});
         }},
        {"a ring bond deleted",
         [](ToolkitMolecule& m) {
             m.deleteBond(bondOf(m, 0, 1));
         }},
        {"the ring closed again, its bond last",
         [](ToolkitMolecule& m) {
             m.newBond(m.atomAt(0), m.atomAt(1), 1)->setAromatic(true);
         }},
        {"a ring bond moved, as many atoms and bonds as before",
         [](ToolkitMolecule& m) {
             m.deleteBond(bondOf(m, 1, 2));
             m.newBond(m.atomAt(1), m.atomAt(3), 1);
         }},
        {"the chain closed into a ring",
         [](ToolkitMolecule& m) {
             m.newBond(m.atomAt(9), m.atomAt(6), 1);
         }},
        {"a chain atom deleted",
         [](ToolkitMolecule& m) {
             m.deleteAtom(m.atomAt(8));
         }},
        {"a new atom bridging two rings",
         [](ToolkitMolecule& m) {
             ToolkitAtom* bridge = m.newAtom(6);
             m.newBond(bridge, m.atomAt(2), 1);
             m.newBond(bridge, m.atomAt(11), 1);
         }},
        {"cleared and read again as another structure",
         [](ToolkitMolecule& m) {
             m.clear();
             m.readSmiles("c1ccc2ccccc2c1CCC(N)=O");
         }},
    };
    detail::forgetKeptRings();
    // Another molecule perceived between the steps leaves its rings behind too.
    ToolkitMolecule other;
    ASSERT_TRUE(other.readSmiles("c1ccc2cc3ccccc3cc2c1"));
    ToolkitMolecule edited;
    ASSERT_TRUE(edited.readSmiles(start));
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(steps[k].name);
        steps[k].edit(edited);
        const Perceived kept = perceive(edited, false);
        perceive(other, false);
        // The same edits and perceptions on a new molecule, every search a new one.
        ToolkitMolecule fresh;
        ASSERT_TRUE(fresh.readSmiles(start));
        Perceived anew;
        for (std::size_t i = 0; i <= k; ++i) {
            steps[i].edit(fresh);
            anew = perceive(fresh, true);
        }
        EXPECT_EQ(kept, anew);
    }
}

// The depiction reads the extra rings of the search through the symmetrised set: a structure
// whose smallest set is not unique is laid out alike whether or not a perception of the same
// graph ran before it on the thread.
TEST(SmallestRings, DepictionIsTheSameAfterOtherPerceptions)
{
    struct Case
    {
        const char* name;
        const char* smiles;
        std::size_t symmetrisedRings;
    };
    for (const Case& c :
         {Case{"cubane", "C12C3C4C1C5C2C3C45", 6}, Case{"adamantane", "C1C2CC3CC1CC(C2)C3", 4},
          Case{"bicyclooctane", "C1CC2CCC1CC2", 3},
          Case{"dioxatwistane", "C1C2OC3CC1OC(C2)C3", 4}}) {
        SCOPED_TRACE(c.name);
        const auto coordinates = [&c](bool perceivedBefore) {
            detail::forgetKeptRings();
            ToolkitMolecule molecule;
            EXPECT_TRUE(molecule.readSmiles(c.smiles));
            if (perceivedBefore)
                molecule.assignAromaticFlags(AromaticityModel::Daylight);
            molecule.depict();
            std::vector<double> result;
            for (const ToolkitAtom* atom : molecule.atoms()) {
                result.push_back(atom->coordinates().x);
                result.push_back(atom->coordinates().y);
            }
            return result;
        };
        EXPECT_EQ(coordinates(true), coordinates(false));
        const std::unique_ptr<RDKit::RWMol> mol = readRDKit(c.smiles);
        ASSERT_TRUE(mol);
        detail::forgetKeptRings();
        keptRingState(*mol);
        EXPECT_EQ(keptRingState(*mol).symmetrised.size(), c.symmetrisedRings);
    }
}
