/*
 * Checks measures taken from the drawn positions of a molecule, namely average and median bond
 * length and bounding rectangle, and the two operations that turn a drawing: rotation by an angle
 * and alignment of bonds with the axes. Drawings are assembled atom by atom with known lengths and
 * angles, so expected values can be worked out by hand. Atoms with an unset position contribute
 * nothing, and bonds to deuterium count as heavy while those to plain hydrogen do not. Some
 * results depend on the order in which bonds were added.
 */
#include "DrawingBuilder.h"

#include "chemistry/Molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using namespace corvane;
using corvane::testing::Drawing;

namespace {

constexpr double degrees = std::numbers::pi / 180.0;

/// Heavy bonds of the given lengths, each from a new carbon pair laid along x.
void addHeavyBonds(Drawing& drawing, const std::vector<float>& lengths)
{
    float y = 0.0f;
    for (float length : lengths) {
        // The two atom arguments are evaluated in unspecified order, so either end may get the
        // lower vertex number; the length is the same both ways.
        drawing.bond(drawing.atom(6, 0.0f, y), drawing.atom(6, length, y));
        y += 5.0f;
    }
}

/// A carbon chain whose bonds all point in the given direction (degrees from +x).
Drawing chainAt(double angle, int bondCount = 3)
{
    Drawing drawing;
    AtomPtr previous = drawing.atom(6, 0.0f, 0.0f);
    for (int index = 1; index <= bondCount; ++index) {
        const auto x = static_cast<float>(index * std::cos(angle * degrees));
        const auto y = static_cast<float>(index * std::sin(angle * degrees));
        AtomPtr next = drawing.atom(6, x, y);
        drawing.bond(previous, next);
        previous = next;
    }
    return drawing;
}

} // namespace

TEST(LayoutMeasures, AverageBondLengthByMode)
{
    struct Case
    {
        std::string name;
        std::function<void(Drawing&)> build;
        std::vector<double> expectedByMode; // modes 0 to 4
    };
    // Modes differ in the lengths they use. For 1.4, 1.6, a hydrogen bond of 1 and 3.0, mode 0
    // takes the first bond and mode 1 the first heavy one, both 1.4; mode 2 averages the heavy
    // ones, (1.4 + 1.6 + 3.0) / 3 = 2.0; mode 4 takes their middle value, 1.6. With hydrogen bonds
    // alone, mode 0 still answers, with 1.1.
    const std::vector<Case> cases{
        {"empty molecule", [](Drawing&) {}, {0, 0, 0, 0, 0}},
        {"only bonds to hydrogen",
         [](Drawing& d) {
             AtomPtr carbon = d.atom(6, 0, 0);
             d.bond(carbon, d.atom(1, 1.1f, 0));
             d.bond(d.atom(1, 0, 2.0f), carbon);
         },
         {1.1, 0, 0, 0, 0}},
        {"three equal heavy bonds",
         [](Drawing& d) {
             addHeavyBonds(d, {1.5f, 1.5f, 1.5f});
         },
         {1.5, 1.5, 1.5, 1.5, 1.5}},
        {"three different heavy bonds",
         [](Drawing& d) {
             addHeavyBonds(d, {1.4f, 1.5f, 1.6f});
         },
         {1.4, 1.4, 1.5, 1.5, 1.5}},
        {"two heavy bonds, then a bond to hydrogen",
         [](Drawing& d) {
             // Mode 3 depends on where the hydrogen bond falls: directly after two heavy bonds it
             // makes the result the first heavy length, 1.4. In the next case it follows a single
             // heavy bond, and the result is 2.5, the middle of 2.0, 2.5 and 3.0.
             addHeavyBonds(d, {1.4f, 1.6f});
             d.bond(d.atom(6, 9, 9), d.atom(1, 10, 9));
             addHeavyBonds(d, {3.0f});
         },
         {1.4, 1.4, (1.4 + 1.6 + 3.0) / 3, 1.4, 1.6}},
        {"a hydrogen bond before the third heavy bond only counts after two",
         [](Drawing& d) {
             addHeavyBonds(d, {2.0f});
             d.bond(d.atom(6, 9, 9), d.atom(1, 10, 9));
             addHeavyBonds(d, {2.5f, 3.0f});
         },
         {2.0, 2.0, 2.5, 2.5, 2.5}},
        {"deuterium bonds are heavy",
         [](Drawing& d) { d.bond(d.atom(6, 0, 0), d.atom(1002, 0, 1.2f)); },
         {1.2, 1.2, 1.2, 1.2, 1.2}},
        {"a bond with an unset end has no length",
         [](Drawing& d) {
             // The first atom has no position, so this bond is skipped even by mode 0, which moves
             // on to 1.3.
             d.bond(d.atom(6), d.atom(6, 5, 5));
             addHeavyBonds(d, {1.3f});
         },
         {1.3, 1.3, 1.3, 1.3, 1.3}},
        {"no positions at all", [](Drawing& d) { d.bond(d.atom(6), d.atom(6)); }, {0, 0, 0, 0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Drawing drawing;
        test.build(drawing);
        for (int mode = 0; mode <= 4; ++mode) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            EXPECT_NEAR(drawing.molecule->averageBondLength(mode), test.expectedByMode[mode], 1e-6);
        }
        EXPECT_EQ(drawing.molecule->averageBondLength(5), 0.0);
        EXPECT_EQ(drawing.molecule->averageBondLength(-1), 0.0);
    }
}

TEST(LayoutMeasures, MedianOfTheFirstHeavyBonds)
{
    Drawing drawing;
    addHeavyBonds(drawing, {4.0f, 1.0f, 3.0f, 2.0f});
    const Molecule& molecule = *drawing.molecule;
    EXPECT_DOUBLE_EQ(molecule.medianBondLength(20), 3.0); // upper middle of 1, 2, 3, 4
    // The limit applies in bond order, before sorting: 3 keeps 4, 1 and 3, not the three shortest.
    // An even count takes the upper of the two middle values.
    EXPECT_DOUBLE_EQ(molecule.medianBondLength(3), 3.0);  // 1, 3, 4
    EXPECT_DOUBLE_EQ(molecule.medianBondLength(2), 4.0);  // 1, 4
    EXPECT_DOUBLE_EQ(molecule.medianBondLength(1), 4.0);
    EXPECT_DOUBLE_EQ(molecule.medianBondLength(0), 0.0);
    EXPECT_DOUBLE_EQ(Molecule().medianBondLength(20), 0.0);
}

TEST(LayoutMeasures, BoundingRectCoversDefinedPositions)
{
    Drawing single;
    single.atom(6, 2.0f, 3.0f);
    const LayoutRect rect = single.molecule->boundingRect();
    EXPECT_FLOAT_EQ(rect.x, 2.0f);
    EXPECT_FLOAT_EQ(rect.y, 3.0f);
    // A single point has no extent, so the size is 0.001 rather than 0.
    EXPECT_NEAR(rect.width, 0.001f, 1e-6);
    EXPECT_NEAR(rect.height, 0.001f, 1e-6);

    Drawing several;
    several.atom(6);
    several.atom(6, -1.0f, 4.0f);
    several.atom(8, 3.0f, -2.0f);
    several.atom(7, 0.5f, 0.5f);
    // The first position opens the maximum 0.001 beyond itself; y stays at that bound.
    const LayoutRect around = several.molecule->boundingRect();
    EXPECT_FLOAT_EQ(around.x, -1.0f);
    EXPECT_FLOAT_EQ(around.y, -2.0f);
    EXPECT_FLOAT_EQ(around.width, 4.0f);
    // The opening position (-1, 4) puts the upper y bound at 4.001, which no later atom exceeds,
    // so the height is 4.001 + 2 = 6.001. In x the atom at 3 replaces the bound, leaving 3 + 1 =
    // 4.
    EXPECT_NEAR(around.height, 6.001f, 1e-5);

    Drawing unset;
    unset.atom(6);
    EXPECT_EQ(unset.molecule->boundingRect(), LayoutRect());
    EXPECT_EQ(Molecule().boundingRect(), LayoutRect());
}

TEST(LayoutMeasures, HasAnyDefinedPosition)
{
    Drawing drawing;
    EXPECT_FALSE(drawing.molecule->hasAnyDefinedPosition());
    for (int index = 0; index < 5; ++index)
        drawing.atom(6);
    EXPECT_FALSE(drawing.molecule->hasAnyDefinedPosition());
    drawing.atom(6, XYCoordinate(unsetCoordinate, 1.0f));
    EXPECT_FALSE(drawing.molecule->hasAnyDefinedPosition());
    drawing.atom(6, 0.0f, 0.0f);
    EXPECT_TRUE(drawing.molecule->hasAnyDefinedPosition());
}

TEST(LayoutMeasures, RotateTurnsByMinusTheAngleAboutTheCentroid)
{
    Drawing drawing;
    AtomPtr left = drawing.atom(6, 0.0f, 0.0f);
    AtomPtr right = drawing.atom(6, 2.0f, 0.0f);
    AtomPtr unplaced = drawing.atom(6); // neither moves nor shifts the centre
    // The angle is in degrees here. The centroid of the placed atoms is (1, 0); left lies at (-1,
    // 0) from it, and a quarter turn clockwise moves that offset to (0, 1), hence (1, 1).
    drawing.molecule->rotate(90.0);
    EXPECT_NEAR(left->position().x(), 1.0f, 1e-6);
    EXPECT_NEAR(left->position().y(), 1.0f, 1e-6);
    EXPECT_NEAR(right->position().x(), 1.0f, 1e-6);
    EXPECT_NEAR(right->position().y(), -1.0f, 1e-6);
    EXPECT_TRUE(unplaced->position().isUndefined());

    Molecule empty;
    empty.rotate(45.0);
    EXPECT_EQ(empty.atomCount(), 0u);
}

TEST(LayoutMeasures, OrientByBondAngles)
{
    struct Case
    {
        std::string name;
        Drawing drawing;
        bool rotates;
    };
    // A turn happens for 3 degrees off either axis, but not for 0.3, which passes as aligned, nor
    // for 45, which is too far away.
    std::vector<Case> cases{
        {"bonds 3 degrees above the horizontal", chainAt(3.0), true},
        {"bonds 3 degrees below the horizontal", chainAt(-3.0), true},
        {"bonds 3 degrees off the vertical", chainAt(87.0), true},
        {"bonds 0.3 degrees off", chainAt(0.3), false},
        {"diagonal bonds", chainAt(45.0), false},
        {"no bonds", Drawing(), false},
    };
    {
        // A bond that already lies exactly on an axis blocks the turn, even though the chain is 3
        // degrees off.
        Drawing vertical = chainAt(3.0);
        vertical.bond(vertical.atom(6, 10.0f, 0.0f), vertical.atom(6, 10.0f, 1.0f));
        cases.push_back({"one bond exactly vertical", vertical, false});
        Drawing horizontal = chainAt(3.0);
        horizontal.bond(horizontal.atom(6, 10.0f, 0.0f), horizontal.atom(6, 11.0f, 0.0f));
        cases.push_back({"one bond exactly horizontal", horizontal, false});
        Drawing hydrogens = chainAt(45.0);
        // This bond rises 0.1 over 1, about 5.7 degrees, but a bond to hydrogen has no say, which
        // leaves the diagonal chain.
        hydrogens.bond(hydrogens.atom(6, 10.0f, 0.0f), hydrogens.atom(1, 11.0f, 0.1f));
        cases.push_back({"only a bond to hydrogen is nearly horizontal", hydrogens, false});
        Drawing smallest = chainAt(3.0, 1);
        // Falls 0.02 over 1, about 1.1 degrees, which beats the 3 degrees of the chain.
        smallest.bond(smallest.atom(6, 10.0f, 0.0f), smallest.atom(6, 11.0f, -0.02f));
        cases.push_back({"the bond closest to an axis wins", smallest, true});
    }
    for (Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<AtomPtr> atoms = test.drawing.molecule->atoms();
        std::vector<XYCoordinate> before;
        // Positions are copied because a turn changes the atoms in place.
        for (const AtomPtr& atom : atoms)
            before.push_back(atom->position());
        EXPECT_EQ(test.drawing.molecule->orientByBondAngles(), test.rotates);
        if (!test.rotates) {
            for (std::size_t index = 0; index < atoms.size(); ++index)
                EXPECT_EQ(atoms[index]->position(), before[index]);
            continue;
        }
        // Some bond is now axis-parallel.
        bool axisParallel = false;
        const Molecule& molecule = *test.drawing.molecule;
        for (const auto& edge : edgeRange(molecule)) {
            const XYCoordinate s = edgeSourceAtom(molecule, edge)->position();
            const XYCoordinate t = edgeTargetAtom(molecule, edge)->position();
            axisParallel =
                axisParallel || std::fabs(s.y() - t.y()) < 1e-5 || std::fabs(s.x() - t.x()) < 1e-5;
        }
        EXPECT_TRUE(axisParallel);
    }
}

TEST(LayoutMeasures, OrientTurnsTheNearestBondOntoItsAxis)
{
    // Two bonds at 3 and 2 degrees: the 2-degree bond decides and becomes horizontal.
    Drawing drawing = chainAt(3.0, 1);
    AtomPtr start = drawing.atom(6, 10.0f, 0.0f);
    AtomPtr end = drawing.atom(6, 10.0f + static_cast<float>(std::cos(2 * degrees)),
                               static_cast<float>(std::sin(2 * degrees)));
    drawing.bond(start, end);
    ASSERT_TRUE(drawing.molecule->orientByBondAngles());
    // Turning by 2 degrees levels this bond and leaves the chain bond 1 degree off, so the check
    // fails if the 3-degree bond had decided.
    EXPECT_NEAR(start->position().y(), end->position().y(), 1e-5);
}
