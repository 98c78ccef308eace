// A kept stereo perception serves a drawing read again only while the drawing holds the same atoms
// and bonds with the same values: after every change path, and for copies, what it hands back is
// what a fresh perception of the same objects makes.

#include "molfiles/KeptStereoPerception.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/TetrahedralCentre.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitConversion.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using corvane::AtomPtr;
using corvane::Bond;
using corvane::BondPtr;
using corvane::Molecule;
using corvane::MoleculePtr;

namespace {

/// Stereo centres, an E double bond, a ring and a hydrogen drawn on a centre.
constexpr const char* drawnSmiles = "C/C=C/C[C@@H](O)[C@H](N)C1CC[C@@H](Cl)CC1.[NH3+]CC([O-])=O";

// The kept and the fresh keepers are handed this same function, so a difference between their
// outcomes can only come from the keeping.
void perceiveDrawing(Molecule& molecule)
{
    perceiveStereoCentres(molecule);
}

/// The drawing's atoms and bonds, read into a new molecule in their order as a scene reads its
/// items.
struct SharedDrawing
{
    // These pointers are shared with each molecule read, so what a perception writes on atoms and
    // bonds stays in the drawing and is there at the next read.
    std::vector<AtomPtr> atoms;
    // Each bond with its source and target, as positions in the atom list.
    std::vector<std::pair<BondPtr, std::pair<std::size_t, std::size_t>>> bonds;

    MoleculePtr read() const
    {
        auto molecule = boost::make_shared<Molecule>();
        // Atoms go in before bonds, since the bonds name their ends by the position at which an
        // atom was added.
        for (const AtomPtr& atom : atoms)
            molecule->addAtom(atom);
        for (const auto& [bond, ends] : bonds)
            molecule->addBond(ends.first, ends.second, bond);
        return molecule;
    }
};

SharedDrawing laidOutDrawing()
{
    const MoleculePtr molecule = moleculeFromSmiles(drawnSmiles);
    EXPECT_TRUE(molecule);
    // The depiction has to come before the pointers are taken: the SMILES alone has no layout, and
    // the changes below move atoms and turn wedges.
    EXPECT_TRUE(generate2DDepiction(*molecule));
    SharedDrawing drawing;
    // Copying the pointers keeps the atoms alive after the molecule itself goes at the end of this
    // function.
    drawing.atoms = molecule->atoms();
    const auto& graph = molecule->graph();
    for (const auto& edge : corvane::edgeRange(*molecule))
        drawing.bonds.emplace_back(graph[edge],
                                   std::make_pair(std::size_t(boost::source(edge, graph)),
                                                  std::size_t(boost::target(edge, graph))));
    return drawing;
}

/// What a perception leaves: the values it writes on the shared atoms and bonds, and the
/// perceived molecule's centres by vertex.
std::string outcome(const Molecule& perceived)
{
    std::ostringstream text;
    // Coordinates are written as their bits, since default stream output rounds to six digits and
    // would hide a change in the last bit.
    for (const AtomPtr& atom : perceived.atoms())
        text << int(atom->cipLabel()) << ' ' << std::bit_cast<std::uint32_t>(atom->position().x())
             << ' ' << std::bit_cast<std::uint32_t>(atom->position().y()) << ';';
    text << '\n';
    for (const BondPtr& bond : perceived.bonds())
        text << int(bond->type()) << ' ' << bond->wedge() << ' ' << int(bond->doubleBondStereo())
             << ' ' << int(bond->inRing().value) << ';';
    text << '\n';
    // Atoms are named by vertex, not by address, so that outcomes of separately built drawings can
    // be compared. An atom the molecule does not hold gives -1.
    const auto vertexOf = [&perceived](const AtomPtr& atom) {
        const auto [vertex, found] = perceived.indexOfAtom(atom);
        return found ? int(vertex) : -1;
    };
    for (const corvane::TetrahedralCentre& centre : perceived.stereoCentres())
        text << vertexOf(centre.centre()) << ':' << vertexOf(centre.ligand1()) << ','
             << vertexOf(centre.ligand2()) << ',' << vertexOf(centre.ligand3()) << ','
             << vertexOf(centre.ligand4()) << '=' << centre.parity() << ';';
    return text.str();
}

/// What a fresh perception of the drawing's objects leaves, by a keeper that holds nothing yet.
std::string freshOutcome(const SharedDrawing& drawing)
{
    KeptStereoPerception fresh;
    return outcome(*fresh.perceived(drawing.read(), perceiveDrawing));
}

void moveAtom(corvane::Atom& atom, float x)
{
    atom.setPosition(corvane::XYCoordinate(x, atom.position().y()));
}

// Null when the drawing has no such element. The callers dereference the result at once, so the
// drawn SMILES must contain what they ask for.
AtomPtr firstAtomOf(const SharedDrawing& drawing, corvane::ElementType element)
{
    for (const AtomPtr& atom : drawing.atoms)
        if (atom->elementType() == element)
            return atom;
    return {};
}

BondPtr firstBondOf(const SharedDrawing& drawing, Bond::Type type)
{
    for (const auto& [bond, ends] : drawing.bonds)
        if (bond->type() == type)
            return bond;
    return {};
}

BondPtr firstWedge(const SharedDrawing& drawing)
{
    for (const auto& [bond, ends] : drawing.bonds)
        if (bond->wedge() != Bond::PlainWedge)
            return bond;
    return {};
}

} // namespace

TEST(KeptStereoPerception, ServesOnlyAnUnchangedDrawingAndThenWhatAFreshPerceptionGives)
{
    SharedDrawing drawing = laidOutDrawing();
    // The changes below dereference the first wedge and the first double bond, so the test stops
    // here if the layout has none.
    ASSERT_TRUE(firstWedge(drawing));
    ASSERT_TRUE(firstBondOf(drawing, Bond::Double));
    KeptStereoPerception kept;
    // Fills the keeper before the first row. What this perception writes on the shared atoms must
    // not count as a change, or the row "nothing" would be perceived anew.
    kept.perceived(drawing.read(), perceiveDrawing);
    struct Change
    {
        const char* name;
        std::function<void(SharedDrawing&)> make;
        /// False for what leaves the drawing as it was, which the kept perception serves.
        bool changes = true;
    };
    // The rows build on each other: each changes the drawing as the rows before it left it. Their
    // order therefore matters, as with the wedge turned before it is removed, or the atom added
    // before it is taken off again.
    const Change changes[] = {
        {"nothing", [](SharedDrawing&) {}, false},
        {"a copy of the molecule read", [](SharedDrawing&) {}, false},
        {"a change of another drawing's atom",
         [](SharedDrawing&) {
             // The other drawing is laid out from the same SMILES but has atoms of its own, so a
             // change there must not reach this one.
             const SharedDrawing other = laidOutDrawing();
             other.atoms.front()->setFormalCharge(1);
         },
         false},
        {"an atom moved",
         [](SharedDrawing& d) {
             moveAtom(*d.atoms[4], d.atoms[4]->position().x() + 0.25f);
         }},
        {"an atom moved by its last bit",
         [](SharedDrawing& d) {
             // The next float upwards is the smallest possible move, so a comparison with a
             // tolerance would wrongly serve the kept perception.
             moveAtom(*d.atoms[4], std::nextafter(d.atoms[4]->position().x(), 1e9f));
         }},
        {"the drawing mirrored, which turns every centre",
         [](SharedDrawing& d) {
             // The wedges stay as they are while the places are mirrored, and that is what inverts
             // the centres.
             for (const AtomPtr& atom : d.atoms)
                 moveAtom(*atom, -atom->position().x());
         }},
        {"a wedge turned round",
         [](SharedDrawing& d) {
             const BondPtr wedge = firstWedge(d);
             // A solid wedge becomes hashed and any other becomes solid, so the value differs from
             // the old one in either case.
             wedge->setWedge(wedge->wedge() == Bond::SolidNarrowAtSource
                                 ? int(Bond::HashedNarrowAtSource)
                                 : int(Bond::SolidNarrowAtSource));
         }},
        {"a wedge removed",
         [](SharedDrawing& d) {
             firstWedge(d)->setWedge(Bond::PlainWedge);
         }},
        {"the double bond drawn either",
         [](SharedDrawing& d) {
             firstBondOf(d, Bond::Double)->setDoubleBondStereo(corvane::StereoEither);
         }},
        {"the double bond made single",
         [](SharedDrawing& d) {
             // Finds the bond that the row above marked, as its type was still double.
             firstBondOf(d, Bond::Double)->setType(Bond::Single);
         }},
        {"an element changed",
         [](SharedDrawing& d) {
             firstAtomOf(d, corvane::ElementType(17))->setElementType(corvane::ElementType(35));
         }},
        {"a charge changed",
         [](SharedDrawing& d) {
             // The first nitrogen has to be the neutral one, which the SMILES lists before [NH3+].
             // On the charged one this would change nothing and the expected count would be wrong.
             firstAtomOf(d, corvane::ElementType(7))->setFormalCharge(1);
         }},
        {"an isotope set",
         [](SharedDrawing& d) {
             d.atoms[5]->setIsotope(corvane::Isotope(corvane::ElementType(8), 18));
         }},
        {"a CIP label cleared",
         [](SharedDrawing& d) {
             for (const AtomPtr& atom : d.atoms)
                 if (atom->isChiral()) {
                     // The label is itself something a perception leaves, and altering it from
                     // outside must lead to a new one. Stopping at the first chiral atom is
                     // enough.
                     atom->setCipLabel(corvane::NoCipLabel);
                     return;
                 }
         }},
        {"a stereo group given",
         [](SharedDrawing& d) {
             for (const AtomPtr& atom : d.atoms)
                 if (atom->isChiral()) {
                     atom->setStereoGroup(corvane::StereoGroup(corvane::StereoGroup::AndGroup, 1));
                     return;
                 }
         }},
        {"an annotation added",
         [](SharedDrawing& d) {
             // An annotation does not move or rewire anything, but it is one of the atom's values
             // and counts as a change.
             d.atoms[2]->setValue("MapID", "7");
         }},
        {"a partial charge set",
         [](SharedDrawing& d) {
             d.atoms[3]->setPartialCharge(0.5);
         }},
        {"an atom replaced by an equal copy",
         [](SharedDrawing& d) {
             // The copy has equal values but is another object. A perception writes on the objects
             // it was given, so one kept for the old atom cannot stand for the new. The bonds go
             // by position and now end at the copy.
             const AtomPtr copy = corvane::makeSharedAtom(corvane::Atom(*d.atoms[4]));
             d.atoms[4] = copy;
         }},
        {"a bond replaced by an equal copy",
         [](SharedDrawing& d) {
             // Bound by reference, so the assignment replaces the bond in the drawing and leaves
             // its ends.
             auto& [bond, ends] = d.bonds[3];
             bond = boost::make_shared<Bond>(*bond);
         }},
        {"two bonds in the other order",
         [](SharedDrawing& d) {
             // The same bonds with the same ends: only their order differs, and that alone must
             // end the keeping.
             std::swap(d.bonds[1], d.bonds[2]);
         }},
        {"a bond's ends the other way round",
         [](SharedDrawing& d) {
             // Wedge values name the narrow end as the source, so which end comes first is part of
             // the drawing.
             std::swap(d.bonds[5].second.first, d.bonds[5].second.second);
         }},
        {"the last bond left out",
         [](SharedDrawing& d) {
             d.bonds.pop_back();
         }},
        {"an atom added",
         [](SharedDrawing& d) {
             d.atoms.push_back(corvane::makeSharedAtom(corvane::Atom(6)));
         }},
        {"the added atom removed",
         [](SharedDrawing& d) {
             d.atoms.pop_back();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make(drawing);
        // Only differences of this count are compared, so perceptions made by earlier rows or
        // tests do not matter.
        const std::uint64_t before = detail::keptStereoPerceptionsMade();
        MoleculePtr read = drawing.read();
        // This row is told by its name because the copy is made of the molecule after reading,
        // which a change of the drawing cannot do.
        if (std::string(change.name) == "a copy of the molecule read")
            read = boost::make_shared<Molecule>(*read);
        const std::string served = outcome(*kept.perceived(read, perceiveDrawing));
        EXPECT_EQ(detail::keptStereoPerceptionsMade() - before, change.changes ? 1u : 0u);
        // Served again without a change.
        const std::uint64_t again = detail::keptStereoPerceptionsMade();
        // Each read builds a new molecule around the same atoms and bonds, and the keeper must
        // recognise these.
        EXPECT_EQ(outcome(*kept.perceived(drawing.read(), perceiveDrawing)), served);
        EXPECT_EQ(detail::keptStereoPerceptionsMade(), again);
        // Comes last because it perceives on the drawing's own objects and raises the count. It
        // must also leave their values as they were, or the next unchanged row would not be
        // served.
        EXPECT_EQ(freshOutcome(drawing), served);
    }
}

TEST(KeptStereoPerception, ACopiedKeeperAndTheOriginalEachServeTheirOwnDrawing)
{
    const SharedDrawing first = laidOutDrawing();
    SharedDrawing second = laidOutDrawing();
    KeptStereoPerception original;
    original.perceived(first.read(), perceiveDrawing);
    // The copy starts out with the perception of the first drawing and must then go its own way.
    KeptStereoPerception copy = original;
    // Makes the two drawings differ, so that an answer from the wrong keeper would show.
    firstWedge(second)->setWedge(Bond::PlainWedge);
    const std::string servedSecond = outcome(*copy.perceived(second.read(), perceiveDrawing));
    // Read after the copy has perceived the second drawing, so that only a new perception by the
    // original could raise it.
    const std::uint64_t before = detail::keptStereoPerceptionsMade();
    const std::string servedFirst = outcome(*original.perceived(first.read(), perceiveDrawing));
    EXPECT_EQ(detail::keptStereoPerceptionsMade(), before) << "the original keeps the first";
    EXPECT_EQ(servedFirst, freshOutcome(first));
    EXPECT_EQ(servedSecond, freshOutcome(second));
    // Guards the checks above: with equal outcomes they would pass even if the keepers shared one
    // perception.
    EXPECT_NE(servedFirst, servedSecond);
}
