// Hydrogen counts kept by the values of a molecule serve another only while it holds those values:
// after every change path, on copies and on the very molecule that was counted, a completion with
// kept counts leaves what a completion with a fresh conversion leaves.

#include "molfiles/KeptHydrogenCounts.h"

#include "chemistry/Annotations.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MoleculeGraph.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitConversion.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>

using corvane::AtomPtr;
using corvane::Bond;
using corvane::Molecule;
using corvane::MoleculePtr;

namespace {

/// Aromatic rings, a charged pair, an isotope, a stereo centre and a double bond.
constexpr const char* drawnSmiles = "C/C=C/C[C@@H](O)c1ccc(N)cc1.[NH3+]CC([O-])=O.[13CH3]n1ccnc1";

MoleculePtr drawn()
{
    MoleculePtr molecule = moleculeFromSmiles(drawnSmiles);
    EXPECT_TRUE(molecule);
    EXPECT_TRUE(generate2DDepiction(*molecule));
    return molecule;
}

/// What a completion leaves: the molecule's atoms with their places and bonds, and the edit by
/// the vertices its atoms hold (removed atoms by the vertex they had before).
std::string outcome(const Molecule& molecule, const HydrogenEdit& edit,
                    const std::map<const corvane::Atom*, std::size_t>& before)
{
    std::ostringstream text;
    for (const AtomPtr& atom : molecule.atoms())
        text << int(atom->elementType()) << ' ' << atom->formalCharge() << ' '
             << std::bit_cast<std::uint32_t>(atom->position().x()) << ' '
             << std::bit_cast<std::uint32_t>(atom->position().y()) << ';';
    text << '\n';
    const auto& graph = molecule.graph();
    for (const auto& edge : corvane::edgeRange(graph))
        text << boost::source(edge, graph) << '-' << boost::target(edge, graph) << ':'
             << int(graph[edge]->type()) << ';';
    const auto vertexOf = [&molecule](const AtomPtr& atom) {
        const auto [vertex, found] = molecule.indexOfAtom(atom);
        return found ? int(vertex) : -1;
    };
    text << "\nadded";
    for (const AtomPtr& atom : edit.added)
        text << ' ' << vertexOf(atom);
    text << "\nremoved";
    for (const AtomPtr& atom : edit.removed)
        text << ' ' << (before.count(atom.get()) ? int(before.at(atom.get())) : -1);
    text << "\nchanged";
    for (const AtomPtr& atom : edit.changed)
        text << ' ' << vertexOf(atom);
    return text.str();
}

std::map<const corvane::Atom*, std::size_t> verticesOf(const Molecule& molecule)
{
    std::map<const corvane::Atom*, std::size_t> vertices;
    for (std::size_t vertex = 0; vertex < molecule.atomCount(); ++vertex)
        vertices[molecule.atoms()[vertex].get()] = vertex;
    return vertices;
}

std::string keptOutcome(Molecule& molecule)
{
    const auto before = verticesOf(molecule);
    OEMoleculeBridge bridge(&molecule);
    const HydrogenEdit edit = completeHydrogensKeepingCounts(bridge);
    return outcome(molecule, edit, before);
}

std::string freshOutcome(Molecule& molecule)
{
    const auto before = verticesOf(molecule);
    OEMoleculeBridge bridge(&molecule);
    const HydrogenEdit edit = bridge.completeHydrogens();
    return outcome(molecule, edit, before);
}

AtomPtr firstAtomOf(const Molecule& molecule, int element)
{
    for (const AtomPtr& atom : molecule.atoms())
        if (int(atom->elementType()) == element)
            return atom;
    return {};
}

corvane::BondPtr firstBondOf(const Molecule& molecule, Bond::Type type)
{
    for (const corvane::BondPtr& bond : molecule.bonds())
        if (bond->type() == type)
            return bond;
    return {};
}

/// The first heavy atom with a hydrogen, and that hydrogen's vertex.
std::size_t firstHydrogenVertex(const Molecule& molecule)
{
    for (std::size_t vertex = 0; vertex < molecule.atomCount(); ++vertex)
        if (molecule.atoms()[vertex]->elementType() == corvane::Hydrogen)
            return vertex;
    return molecule.atomCount();
}

struct Change
{
    const char* name;
    std::function<void(Molecule&)> make;
    /// False for what leaves every value the conversion reads as it was.
    bool changes = true;
};

const std::vector<Change>& changePaths()
{
    static const std::vector<Change> paths = {
        {"nothing", [](Molecule&) {}, false},
        {"every atom moved",
         [](Molecule& m) {
             for (const AtomPtr& atom : m.atoms())
                 atom->setPosition(
                     corvane::XYCoordinate(atom->position().x() + 3.0f, atom->position().y()));
         }},
        {"an element changed",
         [](Molecule& m) {
             firstAtomOf(m, 8)->setElementType(corvane::ElementType(16));
         }},
        {"a nitrogen made a carbon",
         [](Molecule& m) {
             firstAtomOf(m, 7)->setElementType(corvane::ElementType(6));
         }},
        {"a charge changed",
         [](Molecule& m) {
             firstAtomOf(m, 8)->setFormalCharge(-1);
         }},
        {"an isotope set",
         [](Molecule& m) {
             firstAtomOf(m, 7)->setIsotope(corvane::Isotope(corvane::ElementType(7), 15));
         }},
        {"a partial charge set",
         [](Molecule& m) {
             firstAtomOf(m, 6)->setPartialCharge(0.25);
         }},
        {"a partial charge of -0.0",
         [](Molecule& m) {
             firstAtomOf(m, 6)->setPartialCharge(-0.0);
         }},
        {"a partial charge that is not a number",
         [](Molecule& m) {
             firstAtomOf(m, 6)->setPartialCharge(std::numeric_limits<double>::quiet_NaN());
         }},
        {"a map number given",
         [](Molecule& m) {
             firstAtomOf(m, 6)->setValue("MapID", corvane::unsignedArchiveText(3));
         }},
        {"a radical given",
         [](Molecule& m) {
             firstAtomOf(m, 6)->setValue("RadicalElectrons", corvane::unsignedArchiveText(1));
         }},
        {"a stereo group given",
         [](Molecule& m) {
             firstAtomOf(m, 6)->setStereoGroup(
                 corvane::StereoGroup(corvane::StereoGroup::AndGroup, 1));
         }},
        {"a double bond made single",
         [](Molecule& m) {
             firstBondOf(m, Bond::Double)->setType(Bond::Single);
         }},
        {"a single bond made double",
         [](Molecule& m) {
             firstBondOf(m, Bond::Single)->setType(Bond::Double);
         }},
        {"aromatic bonds drawn of the generic type",
         [](Molecule& m) {
             for (const corvane::BondPtr& bond : m.bonds())
                 if (corvane::isAromaticBondType(bond->type()))
                     bond->setType(Bond::Aromatic);
         }},
        {"a hydrogen taken away",
         [](Molecule& m) {
             m.removeAtom(m.atoms()[firstHydrogenVertex(m)]);
         }},
        {"every hydrogen taken away",
         [](Molecule& m) {
             for (std::size_t v = firstHydrogenVertex(m); v < m.atomCount();
                  v = firstHydrogenVertex(m))
                 m.removeAtom(m.atoms()[v]);
         }},
        {"a double bond made triple",
         [](Molecule& m) {
             firstBondOf(m, Bond::Double)->setType(Bond::Triple);
         }},
        {"an atom added",
         [](Molecule& m) {
             m.addAtom(boost::make_shared<corvane::Atom>(corvane::ElementType(9)));
         }},
    };
    return paths;
}

} // namespace

TEST(KeptHydrogenCounts, EveryChangePathCompletesAsAFreshConversionDoes)
{
    for (const Change& change : changePaths()) {
        SCOPED_TRACE(change.name);
        detail::forgetKeptHydrogenCounts();
        {
            // The counts of the drawing as read are kept; the molecule they came from is gone.
            const MoleculePtr counted = drawn();
            keptOutcome(*counted);
        }
        const MoleculePtr kept = drawn();
        const MoleculePtr fresh = drawn();
        change.make(*kept);
        change.make(*fresh);
        const std::uint64_t made = detail::keptHydrogenCountsMade();
        const std::string served = keptOutcome(*kept);
        EXPECT_EQ(detail::keptHydrogenCountsMade() - made, change.changes ? 1u : 0u);
        EXPECT_EQ(served, freshOutcome(*fresh));
        // Completed, the molecule is counted again with what it now holds.
        const MoleculePtr again = drawn();
        change.make(*again);
        freshOutcome(*again);
        EXPECT_EQ(keptOutcome(*kept), freshOutcome(*again));
    }
}

TEST(KeptHydrogenCounts, TheMoleculeCountedAndACopyEachCompleteAsAFreshConversionDoes)
{
    detail::forgetKeptHydrogenCounts();
    // Without its hydrogens the completion has work to do; the counts are kept from the first.
    const auto stripped = [] {
        MoleculePtr molecule = drawn();
        for (const Change& change : changePaths())
            if (std::string(change.name) == "every hydrogen taken away")
                change.make(*molecule);
        return molecule;
    };
    const MoleculePtr first = stripped();
    const std::string firstDone = keptOutcome(*first);
    ASSERT_NE(firstDone.find("added "), std::string::npos) << firstDone;
    const MoleculePtr reference = stripped();
    EXPECT_EQ(firstDone, freshOutcome(*reference));
    // A copy read alike takes the kept counts.
    const MoleculePtr copy = stripped();
    const std::uint64_t made = detail::keptHydrogenCountsMade();
    EXPECT_EQ(keptOutcome(*copy), firstDone);
    EXPECT_EQ(detail::keptHydrogenCountsMade(), made);
    // The very molecule counted, changed through its own atoms, is counted afresh.
    for (const MoleculePtr& molecule : {first, reference}) {
        firstAtomOf(*molecule, 8)->setFormalCharge(-1);
        molecule->removeAtom(molecule->atoms()[firstHydrogenVertex(*molecule)]);
    }
    EXPECT_EQ(keptOutcome(*first), freshOutcome(*reference));
    EXPECT_EQ(detail::keptHydrogenCountsMade(), made + 1);
    // Another molecule's change leaves the kept counts of the copy as they were.
    const MoleculePtr other = stripped();
    firstAtomOf(*copy, 8)->setFormalCharge(1);
    const MoleculePtr copyAgain = stripped();
    const std::uint64_t before = detail::keptHydrogenCountsMade();
    EXPECT_EQ(keptOutcome(*other), freshOutcome(*copyAgain));
    EXPECT_EQ(detail::keptHydrogenCountsMade(), before);
}
