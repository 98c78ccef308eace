// A bridge limited to some connected parts of a molecule: hydrogens completed, aromaticity and
// stereo perceived and hydrogens placed on those parts alone leave the molecule as the same steps
// on the whole molecule leave it, once the other parts went through them before.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MoleculeGraph.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitConversion.h"
#include "molfiles/ToolkitWork.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

using corvane::AtomPtr;
using corvane::Bond;
using corvane::BondPtr;
using corvane::Molecule;
using corvane::MoleculePtr;

namespace {

/// Parts with fused aromatic rings, a charged ring atom, stereo centres, a cis/trans double bond,
/// and a lone ion.
const char* drawing = "c1ccc2[nH]ccc2c1.C[C@H](N)C(=O)O.c1cc[n+](C)cc1.C/C=C/C(=O)[O-].[NH4+]."
                      "O=C1CC[C@@H](C)C1";

/// The steps the layout after an edit takes, limited to the parts of the atoms (none: whole).
void settle(Molecule& molecule, const std::vector<AtomPtr>& partsOf)
{
    OEMoleculeBridge bridge(&molecule);
    bridge.limitToPartsOf(partsOf);
    bridge.completeHydrogens();
    bridge.perceiveAromaticity();
    placeHydrogenAtoms(molecule, partsOf);
}

/// The atoms of the part holding the vertex.
std::vector<AtomPtr> partAt(const Molecule& molecule, std::size_t vertex)
{
    std::vector<bool> seen(molecule.atomCount(), false);
    std::vector<std::size_t> pending{vertex};
    std::vector<AtomPtr> atoms;
    seen[vertex] = true;
    while (!pending.empty()) {
        const std::size_t at = pending.back();
        pending.pop_back();
        atoms.push_back(corvane::graphVertex(molecule, at));
        for (const std::size_t next : corvane::adjacentVertexRange(molecule, at))
            if (!seen[next]) {
                seen[next] = true;
                pending.push_back(next);
            }
    }
    return atoms;
}

/// Whether the drawing keeps the stereo centre records of its reading, which make the bridge
/// convert the whole molecule, or holds none, as a drawing read from the scene.
enum class CentreRecords
{
    Kept,
    None,
};

/// The drawing laid out by the toolkit, each part drawn at its own bond length, as a person
/// draws, and settled once as a whole.
MoleculePtr settledDrawing(CentreRecords records)
{
    MoleculePtr molecule = moleculeFromSmiles(drawing);
    if (!molecule || !generate2DDepiction(*molecule))
        return {};
    if (records == CentreRecords::None)
        molecule->clearStereoCentres();
    float scale = 1.0f;
    std::vector<bool> scaled(molecule->atomCount(), false);
    for (std::size_t vertex = 0; vertex < molecule->atomCount(); ++vertex) {
        if (scaled[vertex])
            continue;
        scale += 0.125f;
        for (const AtomPtr& atom : partAt(*molecule, vertex)) {
            scaled[molecule->indexOfAtom(atom).first] = true;
            if (atom->position().isDefined())
                atom->setPosition(corvane::XYCoordinate(atom->position().x() * scale,
                                                        atom->position().y() * scale));
        }
    }
    settle(*molecule, {});
    return molecule;
}

std::uint32_t bitsOf(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

void expectSameMolecule(const Molecule& limited, const Molecule& whole)
{
    ASSERT_EQ(limited.atomCount(), whole.atomCount());
    ASSERT_EQ(corvane::edgeCount(limited), corvane::edgeCount(whole));
    for (std::size_t vertex = 0; vertex < whole.atomCount(); ++vertex) {
        const corvane::Atom& a = *corvane::graphVertex(limited, vertex);
        const corvane::Atom& b = *corvane::graphVertex(whole, vertex);
        SCOPED_TRACE("atom " + std::to_string(vertex));
        EXPECT_EQ(a.elementType(), b.elementType());
        EXPECT_EQ(a.id(), b.id());
        EXPECT_EQ(a.formalCharge(), b.formalCharge());
        EXPECT_EQ(a.cipLabel(), b.cipLabel());
        EXPECT_EQ(bitsOf(a.position().x()), bitsOf(b.position().x()));
        EXPECT_EQ(bitsOf(a.position().y()), bitsOf(b.position().y()));
    }
    auto other = boost::edges(whole.graph()).first;
    for (const auto& edge : corvane::edgeRange(limited)) {
        const Bond& a = *corvane::graphEdge(limited, edge);
        const Bond& b = *corvane::graphEdge(whole, *other);
        EXPECT_EQ(boost::source(edge, limited.graph()), boost::source(*other, whole.graph()));
        EXPECT_EQ(boost::target(edge, limited.graph()), boost::target(*other, whole.graph()));
        EXPECT_EQ(a.type(), b.type());
        EXPECT_EQ(a.id(), b.id());
        EXPECT_EQ(a.wedge(), b.wedge());
        EXPECT_EQ(a.doubleBondStereo(), b.doubleBondStereo());
        ++other;
    }
}

struct Change
{
    const char* name;
    /// Changes the molecule at the vertex; the same change on both copies.
    std::function<void(Molecule&, std::size_t)> apply;
};

/// The first bond of the vertex to a hydrogen or to a heavy atom, and whether the vertex is its
/// source; null for none.
std::pair<BondPtr, bool> firstBondOf(Molecule& m, std::size_t v, bool toHydrogen)
{
    for (const auto& edge : corvane::outEdgeRange(m, v))
        if ((corvane::graphVertex(m, boost::target(edge, m.graph()))->elementType() ==
             corvane::Hydrogen) == toHydrogen)
            return {corvane::graphEdge(m, edge), boost::source(edge, m.graph()) == v};
    return {};
}

/// A wedge with its narrow end at the vertex on its first such bond.
void wedgeFirstBond(Molecule& m, std::size_t v, bool toHydrogen, int atSource, int atTarget)
{
    if (const auto [bond, fromVertex] = firstBondOf(m, v, toHydrogen); bond)
        bond->setWedge(fromVertex ? atSource : atTarget);
}

/// The edits a person makes at an atom, as they reach the molecule.
const std::vector<Change>& changesAtAnAtom()
{
    static const std::vector<Change> changes{
        {"nothing",
         [](Molecule&, std::size_t) {
         }},
        {"a charge",
         [](Molecule& m, std::size_t v) {
             corvane::graphVertex(m, v)->setFormalCharge(1);
         }},
        {"an ammonium",
         [](Molecule& m, std::size_t v) {
             corvane::graphVertex(m, v)->setElementType(corvane::ElementType(7));
             corvane::graphVertex(m, v)->setFormalCharge(1);
         }},
        {"a hydrogen gone",
         [](Molecule& m, std::size_t v) {
             for (const std::size_t next : corvane::adjacentVertexRange(m, v))
                 if (corvane::graphVertex(m, next)->elementType() == corvane::Hydrogen) {
                     m.removeAtomAt(next);
                     return;
                 }
         }},
        {"a bond made double",
         [](Molecule& m, std::size_t v) {
             for (const auto& edge : corvane::outEdgeRange(m, v))
                 if (corvane::graphVertex(m, boost::target(edge, m.graph()))->elementType() !=
                     corvane::Hydrogen) {
                     corvane::graphEdge(m, edge)->setType(Bond::Double);
                     return;
                 }
         }},
        {"a new carbon",
         [](Molecule& m, std::size_t v) {
             const auto carbon = m.addAtom(corvane::makeSharedAtom(corvane::Atom(6)));
             corvane::graphVertex(m, carbon)->setPosition(
                 corvane::XYCoordinate(corvane::graphVertex(m, v)->position().x() + 1.0f,
                                       corvane::graphVertex(m, v)->position().y()));
             m.addBond(v, carbon, boost::make_shared<Bond>(Bond::Single));
         }},
        {"a wedge drawn",
         [](Molecule& m, std::size_t v) {
             wedgeFirstBond(m, v, false, Bond::SolidNarrowAtSource, Bond::SolidNarrowAtTarget);
         }},
        {"a hashed wedge to a hydrogen",
         [](Molecule& m, std::size_t v) {
             wedgeFirstBond(m, v, true, Bond::HashedNarrowAtSource, Bond::HashedNarrowAtTarget);
         }},
        {"a bond drawn aromatic",
         [](Molecule& m, std::size_t v) {
             if (const BondPtr bond = firstBondOf(m, v, false).first)
                 bond->setType(Bond::Aromatic);
         }},
    };
    return changes;
}

/// The heavy vertices of the molecule.
std::vector<std::size_t> heavyVerticesOf(const Molecule& molecule)
{
    std::vector<std::size_t> vertices;
    for (std::size_t vertex = 0; vertex < molecule.atomCount(); ++vertex)
        if (corvane::graphVertex(molecule, vertex)->elementType() != corvane::Hydrogen)
            vertices.push_back(vertex);
    return vertices;
}

/// Each change at each heavy atom made on two copies of the drawing, with and without centre
/// records; the check gets the copies and tells whether the records are there. Stops at the
/// first failure.
void checkEachChangeAtEachAtom(
    const std::function<void(Molecule& limited, Molecule& whole, std::size_t vertex,
                             CentreRecords records)>& check)
{
    for (const CentreRecords records : {CentreRecords::Kept, CentreRecords::None}) {
        const MoleculePtr reference = settledDrawing(records);
        ASSERT_TRUE(reference);
        for (const Change& change : changesAtAnAtom())
            for (const std::size_t vertex : heavyVerticesOf(*reference)) {
                SCOPED_TRACE(std::string(change.name) + " at vertex " + std::to_string(vertex) +
                             (records == CentreRecords::None ? ", no centre records" : ""));
                const MoleculePtr limited = settledDrawing(records);
                const MoleculePtr whole = settledDrawing(records);
                ASSERT_TRUE(limited && whole);
                change.apply(*limited, vertex);
                change.apply(*whole, vertex);
                check(*limited, *whole, vertex, records);
                expectSameMolecule(*limited, *whole);
                if (::testing::Test::HasFailure())
                    return;
            }
    }
}

TEST(BridgeParts, StepsOnTheChangedPartsLeaveWhatTheStepsOnTheWholeMoleculeLeave)
{
    checkEachChangeAtEachAtom(
        [](Molecule& limited, Molecule& whole, std::size_t vertex, CentreRecords records) {
            toolkitWork() = {};
            settle(limited, partAt(limited, vertex));
            const std::size_t partAtoms = toolkitWork().atomsConverted;
            toolkitWork() = {};
            settle(whole, {});
            // Without centre records the toolkit reads the part alone.
            if (records == CentreRecords::None)
                EXPECT_LT(partAtoms, toolkitWork().atomsConverted);
        });
}

TEST(BridgeParts, AnAtomsHydrogenEditReadsItsPartAsTheWholeMoleculeDoes)
{
    // A bridge that converted the whole molecule before counts the atom's hydrogens there; a
    // fresh one converts only the atom's part.
    checkEachChangeAtEachAtom(
        [](Molecule& limited, Molecule& whole, std::size_t vertex, CentreRecords records) {
            toolkitWork() = {};
            OEMoleculeBridge partBridge(&limited);
            const HydrogenEdit partEdit =
                partBridge.hydrogenEdit(corvane::graphVertex(limited, vertex));
            EXPECT_FALSE(partBridge.toolkitMolecule());
            if (records == CentreRecords::None)
                EXPECT_LT(toolkitWork().atomsConverted, limited.atomCount());
            OEMoleculeBridge wholeBridge(&whole);
            wholeBridge.ensureToolkitMolecule();
            ASSERT_EQ(wholeBridge.atomPairs().size(), whole.atomCount());
            const HydrogenEdit wholeEdit =
                wholeBridge.hydrogenEdit(corvane::graphVertex(whole, vertex));
            EXPECT_EQ(partEdit.added.size(), wholeEdit.added.size());
            EXPECT_EQ(partEdit.removed.size(), wholeEdit.removed.size());
            EXPECT_EQ(partEdit.changed.size(), wholeEdit.changed.size());
        });
}

} // namespace
