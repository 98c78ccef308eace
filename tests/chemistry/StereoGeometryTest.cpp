/*
 * Checks how a molecule's drawing coordinates are read and changed for stereochemistry: which side
 * of an axis two points lie on, where a hydrogen goes at a wedge-marked centre, and how a trans
 * double bond is redrawn as cis. Apart from a plain table of points, the tests build small
 * drawings, by hand or through two fixture structs, call the molecule and compare the atoms and
 * positions with values worked out from the geometry. Two of the enforcement tests also perceive
 * the bond before and after the call, to show that the relation really went from trans to cis.
 */
#include "DrawingBuilder.h"

#include "chemistry/Molecule.h"
#include "chemistry/StereoGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace corvane;
using corvane::testing::Drawing;

namespace {

constexpr double pi = std::numbers::pi;

// Sine goes to x and cosine to y, so 0 degrees points up and bearings grow clockwise: 90 gives (1,
// 0) and 180 gives (0, -1), up to rounding.
XYCoordinate atBearing(double degrees, double distance = 1.0)
{
    const double angle = degrees * pi / 180.0;
    return {static_cast<float>(distance * std::sin(angle)),
            static_cast<float>(distance * std::cos(angle))};
}

// The tolerance applies to each coordinate separately. Tests that need an atom left untouched
// compare its position exactly instead.
void expectAt(const AtomPtr& atom, const XYCoordinate& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(atom->position().x(), expected.x(), tolerance);
    EXPECT_NEAR(atom->position().y(), expected.y(), tolerance);
}

/// A carbon at the origin with heavy neighbours at the given bearings (the first carries a solid
/// wedge from the centre) and one hydrogen.
struct StereoCentre
{
    Drawing drawing;
    AtomPtr centre;
    AtomPtr hydrogen;
    std::vector<AtomPtr> heavy;

    // The bonds to the heavy neighbours are made before the one to the hydrogen, so the wedge bond
    // is the molecule's first bond; a later test relies on this to remove the wedge.
    // partnerDistance stretches only the first neighbour, the wedge partner. Without hydrogenAt
    // the hydrogen still needs a place.
    StereoCentre(const std::vector<double>& bearings, std::optional<XYCoordinate> hydrogenAt = {},
                 double partnerDistance = 1.0)
    {
        centre = drawing.atom(6, 0.0f, 0.0f);
        for (std::size_t index = 0; index < bearings.size(); ++index) {
            heavy.push_back(
                drawing.atom(6, atBearing(bearings[index], index == 0 ? partnerDistance : 1.0)));
            drawing.bond(centre, heavy.back(), Bond::Single,
                         index == 0 ? Bond::SolidNarrowAtSource : 0);
        }
        hydrogen = drawing.atom(1, hydrogenAt);
        // The hydrogen is the source of this bond, whereas the centre is the source of the heavy
        // ones, so finding all neighbours means looking at both ends of a bond.
        drawing.bond(hydrogen, centre);
    }
};

/// X-A=B-Y with the given positions; A and B carry the double bond.
struct DoubleBond
{
    Drawing drawing;
    AtomPtr x, a, b, y;
    BondPtr bond;

    DoubleBond(XYCoordinate px, XYCoordinate pa, XYCoordinate pb, XYCoordinate py,
               int type = Bond::Double)
    {
        // Adding the atoms in chain order gives them the vertex numbers 0 to 3, which the test of
        // doubleBondGeometry passes directly.
        x = drawing.atom(6, px);
        a = drawing.atom(6, pa);
        b = drawing.atom(6, pb);
        y = drawing.atom(6, py);
        drawing.bond(x, a);
        bond = drawing.bond(a, b, type);
        drawing.bond(b, y);
    }
    // Looks the edge up and perceives afresh on each call, so a test can call it again after atoms
    // have moved and get the relation of the present drawing.
    DoubleBondArrangement perceive() const
    {
        return drawing.molecule->perceiveDoubleBondStereo(drawing.edge(bond));
    }
};

const XYCoordinate origin(0, 0);

} // namespace

TEST(StereoGeometry, SideRelation)
{
    struct Case
    {
        std::string name;
        std::array<XYCoordinate, 4> points;
        int expected;
    };
    // The expected values follow from the cross products of R - Q with P - Q and with S - Q. For
    // "cis" both are -1, the same side, hence 0; for "trans" they are -1 and +1, hence 1. A zero
    // product, from a point on the line or from Q equal to R, leaves the side undefined and gives
    // 2.
    const std::vector<Case> cases{
        {"cis", {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, 0},
        {"trans", {{{0, 0}, {1, 1}, {2, 1}, {3, 2}}}, 1},
        {"P, Q, R collinear", {{{0, 0}, {1, 0}, {2, 0}, {3, 1}}}, 2},
        {"Q, R, S collinear", {{{0, 1}, {1, 0}, {2, 0}, {3, 0}}}, 2},
        {"Q equals R", {{{0, 1}, {1, 0}, {1, 0}, {3, 1}}}, 2},
        {"mirrored cis", {{{0, 0}, {0, -1}, {1, -1}, {1, 0}}}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto& p = test.points;
        EXPECT_EQ(sideRelation(p[0], p[1], p[2], p[3]), test.expected);
    }
}

TEST(StereoGeometry, PlaceStereoHydrogens)
{
    struct Case
    {
        std::string name;
        std::vector<double> bearings;
        std::optional<XYCoordinate> hydrogenAt;
        int mode;
        double partnerDistance;
        std::optional<XYCoordinate> expected; // none: no placement
    };
    // Bearings 0, 100 and 230 leave no gap of a half turn, and their bisectors are 50, 165 and
    // 295. These lie 50, 165 and 65 degrees from the partner at 0, so 50 wins. Bearings 0, 60 and
    // 120 leave a gap of 240, so the hydrogen goes opposite the partner and takes over its
    // distance of 1.5. Two or four heavy neighbours give no placement.
    const std::vector<Case> cases{
        {"surrounded: bisector nearest to the partner", {0, 100, 230}, {}, 1, 1.0, atBearing(50)},
        {"within a half turn: mirror of the partner",
         {0, 60, 120},
         {},
         1,
         1.5,
         atBearing(180, 1.5)},
        {"mode 1 keeps a placed hydrogen", {0, 100, 230}, XYCoordinate(7, 7), 1, 1.0, {}},
        {"other modes move it", {0, 100, 230}, XYCoordinate(7, 7), 0, 1.0, atBearing(50)},
        {"four heavy neighbours", {0, 90, 180, 270}, {}, 1, 1.0, {}},
        {"two heavy neighbours", {0, 120}, {}, 1, 1.0, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StereoCentre star(test.bearings, test.hydrogenAt, test.partnerDistance);
        const XYCoordinate before = star.hydrogen->position();
        const std::vector<AtomPtr> placed = star.drawing.molecule->placeStereoHydrogens(test.mode);
        // The wedge centre has an entry even when nothing was placed, so the size is 1 in every
        // case. Stopping here on a mismatch also protects the indexing of placed[0] below.
        ASSERT_EQ(placed.size(), 1u);
        if (!test.expected) {
            EXPECT_EQ(placed[0], AtomPtr());
            EXPECT_EQ(star.hydrogen->position(), before);
            // The name is set only together with a placement, so a hydrogen that was left alone
            // must still have its empty name.
            EXPECT_EQ(star.hydrogen->name(), "");
            continue;
        }
        EXPECT_EQ(placed[0], star.hydrogen);
        expectAt(star.hydrogen, *test.expected);
        EXPECT_EQ(star.hydrogen->name(), "StereoHydrogen");
    }
}

TEST(StereoGeometry, PlaceStereoHydrogenAt120Degrees)
{
    // Two bisectors are equally near the partner: the hydrogen goes to one of them.
    StereoCentre star({0, 120, 240});
    ASSERT_EQ(star.drawing.molecule->placeStereoHydrogens(1), std::vector<AtomPtr>{star.hydrogen});
    // The bisectors are 60, 180 and 300, and both 60 and 300 are a sixth of a turn from the
    // partner. Testing distance and angle instead of coordinates accepts either one and still
    // rejects 180.
    EXPECT_NEAR(distanceBetween(star.hydrogen->position(), origin), 1.0f, 1e-5);
    EXPECT_NEAR(angleBetween(origin, star.hydrogen->position(), origin, star.heavy[0]->position()),
                pi / 3, 1e-4);
    EXPECT_EQ(star.hydrogen->name(), "StereoHydrogen");
}

TEST(StereoGeometry, PlaceStereoHydrogensVisitsWedgeCentresOnly)
{
    // No position anywhere: nothing, even with wedges.
    StereoCentre unplaced({0, 100, 230});
    for (const AtomPtr& atom : unplaced.drawing.molecule->atoms())
        atom->setPosition(XYCoordinate());
    // The result has no entries at all here, unlike a visited centre without a placement, which
    // contributes one empty entry.
    EXPECT_TRUE(unplaced.drawing.molecule->placeStereoHydrogens(1).empty());

    // Without a wedge there is no centre to visit.
    StereoCentre plain({0, 100, 230});
    // Bond 0 is the one to the first heavy neighbour, the only bond that the fixture gave a wedge.
    plain.drawing.molecule->bonds()[0]->setWedge(0);
    EXPECT_TRUE(plain.drawing.molecule->placeStereoHydrogens(1).empty());

    // A second centre without hydrogen gets an empty entry, in vertex order.
    StereoCentre two({0, 100, 230});
    AtomPtr other = two.drawing.atom(6, 5, 5);
    // The narrow end is at the source, so this atom counts as a centre while its neighbour at (6,
    // 5) does not. That is why just one entry is added.
    two.drawing.bond(other, two.drawing.atom(6, 6, 5), Bond::Single, Bond::HashedNarrowAtSource);
    const std::vector<AtomPtr> placed = two.drawing.molecule->placeStereoHydrogens(1);
    EXPECT_EQ(placed, (std::vector<AtomPtr>{two.hydrogen, AtomPtr()}));

    // A heavy neighbour without a position is passed over, leaving two.
    StereoCentre partial({0, 100, 230});
    // The centre still has its wedge and is visited, but with two usable neighbours it falls under
    // the same rule as the two-neighbour case: an entry, but an empty one.
    partial.heavy[2]->setPosition(XYCoordinate());
    EXPECT_EQ(partial.drawing.molecule->placeStereoHydrogens(1), std::vector<AtomPtr>{AtomPtr()});
}

TEST(StereoGeometry, PerceiveDoubleBondStereo)
{
    DoubleBond cis({0, 0}, {0, 1}, {1, 1}, {1, 0});
    DoubleBondArrangement arrangement = cis.perceive();
    // The atoms come back in chain order: substituent of the edge's source, source, target,
    // substituent of the target.
    EXPECT_EQ(arrangement.atoms, (std::vector<AtomPtr>{cis.x, cis.a, cis.b, cis.y}));
    EXPECT_EQ(arrangement.relation, DoubleBondArrangement::Cis);

    DoubleBond trans({0, 0}, {1, 1}, {2, 1}, {3, 2});
    EXPECT_EQ(trans.perceive().relation, DoubleBondArrangement::Trans);

    // Hydrogens are passed over when choosing the substituents.
    Drawing propene;
    AtomPtr first = propene.atom(6, 0, 1);
    AtomPtr second = propene.atom(6, 1, 1);
    // This hydrogen is bonded before the methyl and lies on the other side of the axis. Picking it
    // would turn the relation to the ethyl carbon into cis, so a wrong choice shows in the
    // relation as well as in the atom list.
    propene.bond(propene.atom(1, -1, 2), first);
    AtomPtr methyl = propene.atom(6, 0, 0);
    propene.bond(first, methyl);
    BondPtr double_ = propene.bond(first, second, Bond::Double);
    propene.bond(second, propene.atom(1, 1, 0));
    AtomPtr ethyl = propene.atom(6, 2, 2);
    propene.bond(ethyl, second);
    const DoubleBondArrangement propeneArrangement =
        propene.molecule->perceiveDoubleBondStereo(propene.edge(double_));
    EXPECT_EQ(propeneArrangement.atoms, (std::vector<AtomPtr>{methyl, first, second, ethyl}));
    EXPECT_EQ(propeneArrangement.relation, DoubleBondArrangement::Trans);

    // First atom with only hydrogens besides the second.
    Drawing ethene;
    AtomPtr a = ethene.atom(6, 0, 0);
    AtomPtr b = ethene.atom(6, 1, 0);
    ethene.bond(a, ethene.atom(1, -1, 1));
    ethene.bond(a, ethene.atom(1, -1, -1));
    BondPtr bond = ethene.bond(a, b, Bond::Double);
    // The second atom has a usable carbon, so the empty result below comes solely from the first
    // atom, whose other neighbours are both hydrogens.
    ethene.bond(b, ethene.atom(6, 2, 1));
    arrangement = ethene.molecule->perceiveDoubleBondStereo(ethene.edge(bond));
    EXPECT_TRUE(arrangement.atoms.empty());
    EXPECT_EQ(arrangement.relation, DoubleBondArrangement::Undetermined);

    // A default-constructed edge belongs to no bond and gives the same empty answer as a bond
    // without substituents.
    arrangement = ethene.molecule->perceiveDoubleBondStereo(Molecule::Edge());
    EXPECT_TRUE(arrangement.atoms.empty());
    EXPECT_EQ(arrangement.relation, DoubleBondArrangement::Undetermined);
}

TEST(StereoGeometry, DoubleBondGeometryNeedsFourPositions)
{
    DoubleBond cis({0, 0}, {0, 1}, {1, 1}, {1, 0});
    const Molecule& molecule = *cis.drawing.molecule;
    EXPECT_EQ(molecule.doubleBondGeometry(0, 1, 2, 3), 0);
    // The molecule has four atoms, so number 9 names none of them; the answer is 2, as for a
    // missing position.
    EXPECT_EQ(molecule.doubleBondGeometry(0, 1, 2, 9), 2);
    // One unset coordinate is enough to make the position unusable, even though y is a valid 0.5.
    // The atom list of perceive still has four entries, because the substituents are chosen
    // without regard to positions.
    cis.y->setPosition(XYCoordinate(unsetCoordinate, 0.5f));
    EXPECT_EQ(molecule.doubleBondGeometry(0, 1, 2, 3), 2);
    EXPECT_EQ(cis.perceive().relation, 2);
    EXPECT_EQ(cis.perceive().atoms.size(), 4u);
}

TEST(StereoGeometry, EnforceLeavesCisAndSingleBondsAlone)
{
    struct Case
    {
        std::string name;
        std::array<XYCoordinate, 4> points;
        int type;
    };
    // Only a double bond that is clearly trans may be redrawn. The single and aromatic rows use
    // trans points, so the bond type alone has to stop the change; in the last two rows unset
    // positions leave the relation undetermined.
    const std::vector<Case> cases{
        {"cis double bond", {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, Bond::Double},
        {"trans single bond", {{{0, 0}, {1, 1}, {2, 1}, {3, 2}}}, Bond::Single},
        {"trans aromatic bond", {{{0, 0}, {1, 1}, {2, 1}, {3, 2}}}, Bond::AromaticDouble},
        {"trans without positions", {{{}, {}, {}, {}}}, Bond::Double},
        {"trans, one position missing", {{{0, 0}, {1, 1}, {2, 1}, {}}}, Bond::Double},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto& p = test.points;
        DoubleBond chain(p[0], p[1], p[2], p[3], test.type);
        chain.drawing.molecule->enforceDoubleBondGeometry(chain.drawing.edge(chain.bond));
        // The comparison is exact, since a layout that was recomputed to nearly the same place
        // would still count as a change.
        EXPECT_EQ(chain.x->position(), p[0]);
        EXPECT_EQ(chain.a->position(), p[1]);
        EXPECT_EQ(chain.b->position(), p[2]);
        EXPECT_EQ(chain.y->position(), p[3]);
    }
    DoubleBond lone({0, 0}, {1, 1}, {2, 1}, {3, 2});
    lone.drawing.molecule->enforceDoubleBondGeometry(Molecule::Edge());
    EXPECT_EQ(lone.y->position(), XYCoordinate(3, 2));
}

TEST(StereoGeometry, EnforceMakesTrans2ButeneCis)
{
    // The first bond is 1.5 long, because 1.299 squared plus 0.75 squared is 2.25. Its unit
    // direction is (0.866, 0.5), which is where the second atom must end up once the bond has the
    // template's length of 1.
    const std::array<XYCoordinate, 4> drawn{
        {{0, 0}, {1.299f, 0.75f}, {2.598f, 0}, {3.897f, 0.75f}}};
    DoubleBond butene(drawn[0], drawn[1], drawn[2], drawn[3]);
    ASSERT_EQ(butene.perceive().relation, DoubleBondArrangement::Trans);
    butene.drawing.molecule->enforceDoubleBondGeometry(butene.drawing.edge(butene.bond));
    // The first atom is the anchor: the template is laid from it, so it must not move at all, not
    // even by rounding.
    EXPECT_EQ(butene.x->position(), drawn[0]);
    EXPECT_EQ(butene.perceive().relation, DoubleBondArrangement::Cis);
    EXPECT_GT(distanceBetween(butene.a->position(), drawn[1]), 0.1f);
    EXPECT_GT(distanceBetween(butene.b->position(), drawn[2]), 0.1f);
    EXPECT_GT(distanceBetween(butene.y->position(), drawn[3]), 0.1f);
    // The template's bond lengths, with the first atom towards where it was.
    EXPECT_NEAR(distanceBetween(butene.x->position(), butene.a->position()), 1.0, 1e-5);
    EXPECT_NEAR(distanceBetween(butene.a->position(), butene.b->position()), 1.0, 1e-5);
    // The template's last bond is not of unit length: its ends differ by (0.866, -0.38), about
    // 0.946, so the expected length is taken from the two slots.
    EXPECT_NEAR(distanceBetween(butene.b->position(), butene.y->position()),
                distanceBetween({3.40296f, 0.44f}, {4.26899f, 0.06f}), 1e-4);
    expectAt(butene.a, {0.866f, 0.5f}, 1e-4f);
}

TEST(StereoGeometry, EnforceLaysTheCisTemplate)
{
    // A laid along the template's own slot 0 -> slot 2 direction, so no rotation: every moved
    // atom lands on its template slot.
    const std::array<XYCoordinate, 6> slots{{{2.53694f, -1.06f},
                                             {2.0f, 0.25f},
                                             {2.53694f, -0.06f},
                                             {3.40296f, 0.44f},
                                             {4.26899f, 0.06f},
                                             {3.40296f, 1.06f}}};
    struct Case
    {
        std::string name;
        std::array<int, 2> substituentsOfA; // element types, the first bonded first
        std::array<int, 2> substituentsOfB;
        std::array<int, 4> slotOf; // slots of A's first, A's second, B's first, B's second
    };
    // Chlorine (17) and bromine (35) win over hydrogen, one bonded first and the other second, so
    // bonding order cannot explain the result. With four equal carbons the later one is chosen on
    // both sides.
    const std::vector<Case> cases{
        {"heavier substituent chosen", {17, 1}, {1, 35}, {0, 1, 5, 4}},
        {"tie: the second is chosen", {6, 6}, {6, 6}, {1, 0, 5, 4}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Drawing drawing;
        AtomPtr a = drawing.atom(6, slots[2]);
        AtomPtr b = drawing.atom(6, 3.40296f, -0.56f); // trans to the chosen ones
        BondPtr bond = drawing.bond(a, b, Bond::Double);
        // The chosen A substituent sits on slot 0 already; the others lie elsewhere.
        const bool firstChosenA = test.slotOf[0] == 0;
        // The positions make a wrong choice visible: exchanging just one chosen substituent for
        // its rival would make the drawing look cis already, and nothing would be moved.
        AtomPtr a1 =
            drawing.atom(test.substituentsOfA[0], firstChosenA ? slots[0] : XYCoordinate(9, 9));
        AtomPtr a2 =
            drawing.atom(test.substituentsOfA[1], firstChosenA ? XYCoordinate(9, 9) : slots[0]);
        AtomPtr b1 = drawing.atom(test.substituentsOfB[0], 4.3f, -1.2f);
        AtomPtr b2 = drawing.atom(test.substituentsOfB[1], 3.9f, 0.5f); // chosen: trans
        drawing.bond(a, a1);
        drawing.bond(a2, a);
        drawing.bond(b, b1);
        drawing.bond(b2, b);
        drawing.molecule->enforceDoubleBondGeometry(drawing.edge(bond));
        expectAt(a, slots[2]);
        expectAt(b, slots[3]);
        expectAt(a1, slots[test.slotOf[0]]);
        expectAt(a2, slots[test.slotOf[1]]);
        expectAt(b1, slots[test.slotOf[2]]);
        expectAt(b2, slots[test.slotOf[3]]);
    }
}

TEST(StereoGeometry, EnforceTurnsTheTemplateTowardsTheFirstAtom)
{
    // The first atom lies to the left of its substituent: the template follows it there.
    for (const XYCoordinate direction : {XYCoordinate(-1, 0), XYCoordinate(1, 0),
                                         XYCoordinate(0, -1), XYCoordinate(-0.6f, 0.8f)}) {
        SCOPED_TRACE(std::to_string(direction.x()) + ", " + std::to_string(direction.y()));
        // With direction (1, 0) the points are x (0, -0.5), a (1, 0), b (2, 0) and y (3, 0.5): x
        // lies below the axis and y above it, hence trans.
        const XYCoordinate a = origin.plus(direction);
        // b continues on, y turns to the side opposite x.
        const XYCoordinate normal(-direction.y(), direction.x());
        DoubleBond chain(origin.minus(normal.scaled(0.5f)), a, a.plus(direction),
                         a.plus(direction.scaled(2)).plus(normal.scaled(0.5f)));
        // Enforcement leaves a cis bond alone, in which case the direction check at the end would
        // hold without testing anything.
        ASSERT_EQ(chain.perceive().relation, DoubleBondArrangement::Trans);
        chain.drawing.molecule->enforceDoubleBondGeometry(chain.drawing.edge(chain.bond));
        EXPECT_EQ(chain.perceive().relation, DoubleBondArrangement::Cis);
        const XYCoordinate moved = chain.a->position().minus(chain.x->position());
        // Only directions are compared, since the bond shrinks from about 1.118 to 1. Reading x
        // after the call is fine because the first atom is the fixed point of the layout.
        const XYCoordinate wanted = a.minus(chain.x->position());
        EXPECT_NEAR(angleBetween(origin, moved, origin, wanted), 0.0f, 1e-3);
    }
}
