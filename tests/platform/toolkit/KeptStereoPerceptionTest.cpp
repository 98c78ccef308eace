// The stereo a layout's check perceives from its wedges and coordinates is kept for the next
// reading of the same drawing: after every kind of change it equals a fresh perception, and an
// unchanged drawing is not perceived twice.

#include "toolkit/ToolkitMolecule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace toolkit;

namespace {

/// A centre with a wedge, a trans double bond and a bystander chain.
constexpr char stereoText[] = "C[C@H](F)C/C=C/CBr";

// Gives the first match in the order of atoms(), and null when the element is absent. The callers
// use the result unchecked, so each may ask only for an element its molecule still holds.
ToolkitAtom* firstOfElement(const ToolkitMolecule& molecule, int atomicNumber)
{
    for (ToolkitAtom* atom : molecule.atoms())
        if (atom->atomicNumber() == atomicNumber)
            return atom;
    return nullptr;
}

// Finds the centre as the fluorine's one neighbour, so it works only while that fluorine is
// present and bonded.
ToolkitAtom* centre(const ToolkitMolecule& molecule)
{
    return firstOfElement(molecule, 9)->neighbours().front();
}

// The text read holds a single double bond, so the first match is the one meant; null once that
// bond has been made single.
ToolkitBond* doubleBond(const ToolkitMolecule& molecule)
{
    for (ToolkitBond* bond : molecule.bonds())
        if (bond->order() == 2)
            return bond;
    return nullptr;
}

// Null when no bond carries a mark. The changes below dereference the result, which is why laidOut
// checks for a wedge first.
ToolkitBond* wedged(const ToolkitMolecule& molecule)
{
    for (ToolkitBond* bond : molecule.bonds())
        if (bond->wedgeMark() != WedgeMark::None)
            return bond;
    return nullptr;
}

/// Every atom's stereo relative to its neighbours and every bond's relative to the first other
/// neighbours of its ends, as text.
std::string stereoOf(const ToolkitMolecule& molecule)
{
    // The values depend on the order of atoms, bonds and neighbours, so two texts can be compared
    // only for molecules built by the same steps.
    std::string text;
    for (const ToolkitAtom* atom : molecule.atoms())
        text += std::to_string(atom->stereo(atom->neighbours()));
    text += "|";
    for (const ToolkitBond* bond : molecule.bonds()) {
        // An end with no other neighbour leaves its reference null, and the null is passed on to
        // stereo(), as for the bond of a terminal carbon.
        const ToolkitAtom* a = nullptr;
        const ToolkitAtom* b = nullptr;
        for (const ToolkitAtom* n : bond->begin()->neighbours())
            if (n != bond->end() && !a)
                a = n;
        for (const ToolkitAtom* n : bond->end()->neighbours())
            if (n != bond->begin() && !b)
                b = n;
        text += std::to_string(bond->stereo(a, b));
    }
    return text;
}

/// Read and laid out; the layout's check leaves its perception kept.
std::unique_ptr<ToolkitMolecule> laidOut()
{
    // The checks here are EXPECT because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns a molecule.
    auto molecule = std::make_unique<ToolkitMolecule>();
    EXPECT_TRUE(molecule->readSmiles(stereoText));
    EXPECT_TRUE(molecule->depict());
    EXPECT_NE(wedged(*molecule), nullptr);
    return molecule;
}

// One edit of a laid-out molecule. The edit runs on two separate molecules, so it must look up its
// atoms and bonds in the one it is given and do the same to both.
struct Change
{
    const char* name;
    std::function<void(ToolkitMolecule&)> apply;
    /// False for changes that leave what the drawing shows as it was.
    bool altersTheStereo;
};

// Each change is applied to two equal molecules. One goes on with what its layout left, the other
// is touched first so that it perceives anew, and both must give the same stereo text. The
// perception counter shows whether the first one really perceived again.
TEST(KeptStereoPerception, EqualsAFreshPerceptionAfterEveryChange)
{
    // Negating x turns the drawing over while the wedge marks stay, so the centre reads as its
    // opposite; the trans double bond stays trans.
    const auto mirror = [](ToolkitMolecule& molecule) {
        for (ToolkitAtom* atom : molecule.atoms()) {
            const Coordinates p = atom->coordinates();
            atom->setCoordinates(-p.x, p.y, p.z);
        }
    };
    const std::vector<Change> changes = {
        {"nothing", [](ToolkitMolecule&) {}, false},
        {"aromatic flags set as they are",
         [](ToolkitMolecule& molecule) {
             // Each flag is written back with its own value; such a write must not cost a new
             // perception.
             for (ToolkitAtom* atom : molecule.atoms())
                 atom->setAromatic(atom->isAromatic());
             for (ToolkitBond* bond : molecule.bonds())
                 bond->setAromatic(bond->isAromatic());
         },
         false},
        {"the wedge turned from solid to hashed or back",
         [](ToolkitMolecule& molecule) {
             ToolkitBond* bond = wedged(molecule);
             bond->setWedge(bond->wedgeMark() == WedgeMark::Solid ? WedgeMark::Hashed
                                                                  : WedgeMark::Solid,
                            bond->narrowEnd());
         },
         true},
        {"the wedge cleared", [](ToolkitMolecule& molecule) { wedged(molecule)->clearWedge(); },
         true},
        {"the drawing mirrored", mirror, true},
        {"the drawing mirrored and its coordinates cleared and set again",
         [mirror](ToolkitMolecule& molecule) {
             mirror(molecule);
             for (ToolkitAtom* atom : molecule.atoms()) {
                 // The position is copied before it is cleared. The drawing ends up as in the
                 // plain mirrored case, but by way of atoms without coordinates.
                 const Coordinates p = atom->coordinates();
                 atom->clearCoordinates();
                 atom->setCoordinates(p.x, p.y, p.z);
             }
         },
         true},
        {"one end of the double bond moved across",
         [](ToolkitMolecule& molecule) {
             // The substituent of the bond's end goes to its mirror image across the bond's line.
             ToolkitBond* bond = doubleBond(molecule);
             ToolkitAtom* end = bond->end();
             ToolkitAtom* substituent = nullptr;
             // Takes the heavy neighbour on the far side of the double bond. This must be the
             // bromine's side, since the bromine is moved along below.
             for (ToolkitAtom* n : end->neighbours())
                 if (n != bond->begin() && n->isHeavy())
                     substituent = n;
             const Coordinates a = bond->begin()->coordinates();
             const Coordinates b = end->coordinates();
             const Coordinates s = substituent->coordinates();
             const double dx = b.x - a.x;
             const double dy = b.y - a.y;
             // t places the foot of the perpendicular from the substituent on the bond's line, and
             // (mx, my) is twice the way from the substituent to that foot. With a = (0, 0), b =
             // (1.5, 0) and s = (2.25, 1.3), t is 1.5, the foot is (2.25, 0) and the shift is (0,
             // -2.6), which puts s at (2.25, -1.3): trans becomes cis.
             const double t = ((s.x - a.x) * dx + (s.y - a.y) * dy) / (dx * dx + dy * dy);
             const double fx = a.x + t * dx;
             const double fy = a.y + t * dy;
             const double mx = 2 * fx - s.x - s.x;
             const double my = 2 * fy - s.y - s.y;
             // Everything beyond the substituent moves with it.
             for (ToolkitAtom* atom : molecule.atoms()) {
                 // The bromine gets the same shift, not a reflection of its own, so its bond to
                 // the substituent keeps its length and direction.
                 if (atom == substituent || atom->atomicNumber() == 35) {
                     const Coordinates p = atom->coordinates();
                     atom->setCoordinates(p.x + mx, p.y + my, 0.0);
                 }
             }
         },
         true},
        {"the fluorine made a methyl",
         [](ToolkitMolecule& molecule) {
             ToolkitAtom* atom = firstOfElement(molecule, 9);
             atom->setAtomicNumber(6);
             // With three hydrogens the former fluorine equals the methyl already on the centre,
             // which then has two like substituents and is no stereo centre.
             atom->setImplicitHydrogenCount(3);
         },
         true},
        {"the fluorine deleted",
         [](ToolkitMolecule& molecule) { molecule.deleteAtom(firstOfElement(molecule, 9)); }, true},
        {"the double bond made single",
         [](ToolkitMolecule& molecule) {
             ToolkitBond* bond = doubleBond(molecule);
             bond->setOrder(1);
             bond->setIntegerType(1);
             // Each end gains one hydrogen for the bond order it lost, so both carbons keep four
             // bonds.
             bond->begin()->setImplicitHydrogenCount(bond->begin()->implicitHydrogenCount() + 1);
             bond->end()->setImplicitHydrogenCount(bond->end()->implicitHydrogenCount() + 1);
         },
         true},
        {"a second fluorine on the centre",
         [](ToolkitMolecule& molecule) {
             ToolkitAtom* atom = centre(molecule);
             ToolkitAtom* fluorine = molecule.newAtom(9);
             // Two fluorines exist by now, the new one still without a position. The lookup relies
             // on atoms() listing the one that was read first.
             const Coordinates p = firstOfElement(molecule, 9)->coordinates();
             const Coordinates c = atom->coordinates();
             // The new fluorine goes to the point opposite the old one through the centre: with c
             // = (0, 0) and p = (0, 1.5) it lands at (0, -1.5).
             fluorine->setCoordinates(2 * c.x - p.x, 2 * c.y - p.y, 0.0);
             molecule.newBond(atom, fluorine, 1);
             // Four heavy neighbours fill the carbon's valence, so its hydrogen has to go.
             atom->setImplicitHydrogenCount(0);
         },
         true},
    };
    const std::string unchanged = stereoOf(*laidOut());
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto kept = laidOut();
        change.apply(*kept);
        // Read after the change and before the second molecule is laid out, so the difference
        // covers the one call below and nothing else.
        const std::uint64_t before = wedgePerceptionCount();
        ASSERT_TRUE(kept->perceiveStereoFromWedges());
        // An unchanged drawing is read from the perception its layout's check made.
        EXPECT_EQ(wedgePerceptionCount() - before, change.altersTheStereo ? 1u : 0u);

        auto fresh = laidOut();
        change.apply(*fresh);
        // Without this the second molecule could answer from its own layout's perception too, and
        // the comparison would prove nothing.
        fresh->touch();
        ASSERT_TRUE(fresh->perceiveStereoFromWedges());
        EXPECT_EQ(stereoOf(*kept), stereoOf(*fresh));
        // Guards the table itself: a change marked as altering the stereo must show in the text,
        // or agreement between the two molecules would say little.
        if (change.altersTheStereo)
            EXPECT_NE(stereoOf(*fresh), unchanged);
        else
            EXPECT_EQ(stereoOf(*fresh), unchanged);
    }
}

// Nothing is perceived into the molecule here, so the stereo it holds stays as read and only the
// drawing varies.
TEST(KeptStereoPerception, ALayoutsCheckSeesTheDrawingAsItIsNow)
{
    // Kept from the layout's own check, then the wedge is turned: the check must fail.
    auto molecule = laidOut();
    EXPECT_TRUE(molecule->hasCorrectAtomStereoDepiction());
    ToolkitBond* bond = wedged(*molecule);
    // The narrow end is passed back unchanged, so only the mark flips and the drawing shows the
    // opposite centre.
    bond->setWedge(bond->wedgeMark() == WedgeMark::Solid ? WedgeMark::Hashed : WedgeMark::Solid,
                   bond->narrowEnd());
    EXPECT_FALSE(molecule->hasCorrectAtomStereoDepiction());
    // Turning the wedge back must also clear the failure: a kept negative answer would be as wrong
    // as a kept positive one.
    bond->setWedge(bond->wedgeMark() == WedgeMark::Solid ? WedgeMark::Hashed : WedgeMark::Solid,
                   bond->narrowEnd());
    EXPECT_TRUE(molecule->hasCorrectAtomStereoDepiction());
}

} // namespace
