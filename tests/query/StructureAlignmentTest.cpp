/*
 * Checks how one drawing is laid over another, from whole molecules down to bare point matrices.
 * The tests build a small drawing twice, the second time with its points mapped, align the copy to
 * the first and look at deviation, transform, positions and wedges. The later tests feed the
 * least-squares fit and the transform with hand-made numbers whose result is known. Positions are
 * stored as floats, so checks that go through a molecule allow about 1e-4, while matrix checks in
 * doubles go down to 1e-12.
 */
#include "../chemistry/DrawingBuilder.h"

#include "chemistry/MolecularFragment.h"
#include "query/StructureAlignment.h"

#include <Eigen/LU>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using corvane::AtomPtr;
using corvane::Bond;
using corvane::BondPtr;
using corvane::MoleculePtr;
using corvane::XYCoordinate;
using corvane::testing::Drawing;

namespace {

using PointMap = std::function<XYCoordinate(const XYCoordinate&)>;

/// An asymmetric drawing (a hydroxy ketone chain with a wedge on the carbinol carbon), its
/// points mapped through the function.
struct Sample
{
    // Each atom has its own place in the bonding: atom 1 is the branch and its neighbours 0, 2 and
    // 3 all differ. A full match therefore pairs atom i with atom i, and tests may compare the two
    // lists index by index.
    Drawing d;
    std::vector<AtomPtr> atoms;
    BondPtr wedge;

    // The map is applied to the points alone. The wedge stays solid even for a mirrored map, so a
    // mirrored sample shows the opposite configuration until its wedge is reversed.
    explicit Sample(const PointMap& map = [](const XYCoordinate& p) { return p; })
    {
        const std::vector<std::pair<int, XYCoordinate>> layout = {
            {6, {0.0f, 0.0f}}, {6, {1.3f, 0.75f}}, {8, {1.3f, 2.25f}},
            {6, {2.6f, 0.0f}}, {6, {3.9f, 0.75f}}, {8, {5.2f, 0.0f}}};
        for (const auto& [element, position] : layout)
            atoms.push_back(d.atom(element, map(position)));
        d.bond(atoms[0], atoms[1]);
        wedge = d.bond(atoms[1], atoms[2], Bond::Single, Bond::SolidNarrowAtSource);
        d.bond(atoms[1], atoms[3]);
        d.bond(atoms[3], atoms[4]);
        d.bond(atoms[4], atoms[5], Bond::Double);
    }
};

// A proper rotation, determinant +1: atom 1 at (1.3, 0.75) goes to (6.25, -0.7).
XYCoordinate rotatedAndMoved(const XYCoordinate& p)
{
    return {-p.y() + 7.0f, p.x() - 2.0f}; // 90 degrees, then shifted
}

// One axis is negated, which makes this a reflection with determinant -1: atom 1 at (1.3, 0.75)
// goes to (-0.3, 3.75). No rotation can undo it.
XYCoordinate mirrored(const XYCoordinate& p)
{
    return {-p.x() + 1.0f, p.y() + 3.0f};
}

// The shift sits in the third column, so the upper left 2x2 block alone tells a rotation (+1) from
// a reflection (-1).
double linearDeterminant(const Eigen::Matrix3d& matrix)
{
    return matrix.topLeftCorner<2, 2>().determinant();
}

double determinant(const AlignmentTransform& transform)
{
    return linearDeterminant(transform.matrix);
}

void expectLandsOn(const std::vector<AtomPtr>& moved, const std::vector<AtomPtr>& reference)
{
    // A failed assertion here returns from this helper only; the calling test goes on. It still
    // keeps the loop from indexing past the shorter list.
    ASSERT_EQ(moved.size(), reference.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(moved[i]->position().x(), reference[i]->position().x(), 1e-4);
        EXPECT_NEAR(moved[i]->position().y(), reference[i]->position().y(), 1e-4);
    }
}

// One row per point, x in column 0 and y in column 1, which is the layout the fit functions take.
Eigen::MatrixXd points(const std::vector<std::pair<double, double>>& rows)
{
    // The matrix starts with unset entries; the loop fills both columns of each row.
    Eigen::MatrixXd matrix(Eigen::Index(rows.size()), 2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        matrix(Eigen::Index(i), 0) = rows[i].first;
        matrix(Eigen::Index(i), 1) = rows[i].second;
    }
    return matrix;
}

// ---- whole alignments ---------------------------------------------------------------------

TEST(StructureAlignmentTest, RotatedCopyLandsOnReference)
{
    Sample reference;
    Sample moved(rotatedAndMoved);
    const AlignmentResult result =
        alignToReference(AlignmentOptions(), moved.d.molecule, reference.d.molecule);
    // The copy differs by a rigid motion, so nothing but float rounding may remain as deviation.
    EXPECT_NEAR(result.deviation, 0.0, 1e-4);
    EXPECT_EQ(result.matchedAtomCount, 6);
    EXPECT_FALSE(result.transform.isIdentity);
    // The rotation is computed in doubles and is orthogonal even when the points are rounded,
    // hence the tighter tolerance than for positions.
    EXPECT_NEAR(determinant(result.transform), 1.0, 1e-9);
    EXPECT_TRUE(result.transform.preservesHandedness());
    expectLandsOn(moved.atoms, reference.atoms);
    EXPECT_EQ(moved.wedge->wedge(), Bond::SolidNarrowAtSource);
}

// alignMolecules reports the same match as alignToReference but leaves applying the transform to
// the caller. The position is compared exactly because even a tiny move would be wrong here.
TEST(StructureAlignmentTest, AlignMoleculesMovesNothing)
{
    Sample reference;
    Sample moved(rotatedAndMoved);
    const XYCoordinate before = moved.atoms[4]->position();
    const AlignmentResult result =
        alignMolecules(AlignmentOptions(), moved.d.molecule, reference.d.molecule);
    EXPECT_EQ(result.matchedAtomCount, 6);
    EXPECT_EQ(moved.atoms[4]->position(), before);
}

// With mirroring allowed by default, the reflected copy fits exactly. Reflecting a drawing inverts
// what its wedges say, so the solid wedge has to become hashed for the molecule to keep its
// configuration.
TEST(StructureAlignmentTest, MirrorImageIsFittedMirroredWithWedgesReversed)
{
    Sample reference;
    Sample moved(mirrored);
    const AlignmentResult result =
        alignToReference(AlignmentOptions(), moved.d.molecule, reference.d.molecule);
    EXPECT_NEAR(result.deviation, 0.0, 1e-4);
    EXPECT_NEAR(determinant(result.transform), -1.0, 1e-9);
    EXPECT_FALSE(result.transform.preservesHandedness());
    expectLandsOn(moved.atoms, reference.atoms);
    EXPECT_EQ(moved.wedge->wedge(), Bond::HashedNarrowAtSource);

    // A fresh copy is needed, since the first one already lies on the reference. Without the
    // mirror the best rotation leaves a clear deviation, and the wedge must stay as drawn.
    Sample plainOnly(mirrored);
    AlignmentOptions noMirror;
    noMirror.setAllowMirror(false);
    const AlignmentResult rotated =
        alignToReference(noMirror, plainOnly.d.molecule, reference.d.molecule);
    EXPECT_GT(rotated.deviation, 0.1);
    EXPECT_NEAR(determinant(rotated.transform), 1.0, 1e-9);
    EXPECT_EQ(plainOnly.wedge->wedge(), Bond::SolidNarrowAtSource);
}

TEST(StructureAlignmentTest, CollinearCommonPartIsNotReflected)
{
    // Three carbons on a line: the plain and the mirrored fit tie, the plain one wins, and it
    // must be a rotation (the sign taken from det(H) = 0 gave a reflection for this pair).
    const auto line = [](float angle, float x0, float y0) {
        // Atoms are spaced one unit apart from (x0, y0) in the direction of the angle, given in
        // radians.
        auto drawing = boost::make_shared<Drawing>();
        std::vector<AtomPtr> atoms;
        for (int i = 0; i < 3; ++i)
            atoms.push_back(
                drawing->atom(6, x0 + float(i) * std::cos(angle), y0 + float(i) * std::sin(angle)));
        drawing->bond(atoms[0], atoms[1], Bond::Single, Bond::SolidNarrowAtSource);
        drawing->bond(atoms[1], atoms[2]);
        return drawing;
    };
    // The moved line runs along the x axis from the origin; the reference starts at (5, 1) and
    // points one radian clockwise from it.
    const auto moved = line(0.0f, 0.0f, 0.0f);
    const auto reference = line(-1.0f, 5.0f, 1.0f);
    const AlignmentResult result =
        alignToReference(AlignmentOptions(), moved->molecule, reference->molecule);
    EXPECT_NEAR(result.deviation, 0.0, 1e-4);
    EXPECT_NEAR(determinant(result.transform), 1.0, 1e-9);
    // An unchanged wedge shows that the tie was not resolved as a reflection, which would have
    // hashed it.
    EXPECT_EQ(moved->molecule->bonds()[0]->wedge(), Bond::SolidNarrowAtSource);

    // The same two lines in doubles, given straight to the fit so that the sign of the determinant
    // is tested without the matching step.
    const Eigen::MatrixXd p = points({{0, 0}, {1, 0}, {2, 0}});
    const Eigen::MatrixXd q = points({{5, 1},
                                      {5 + std::cos(-1.0), 1 + std::sin(-1.0)},
                                      {5 + 2 * std::cos(-1.0), 1 + 2 * std::sin(-1.0)}});
    const PositionFit plain = leastSquaresFit(p, q, false);
    EXPECT_NEAR(linearDeterminant(plain.second), 1.0, 1e-9);
    EXPECT_NEAR(plain.first, 0.0, 1e-9);
    // Asking for the mirrored fit must give a true reflection even though a rotation would reach
    // these points as well.
    EXPECT_NEAR(linearDeterminant(leastSquaresFit(p, q, true).second), -1.0, 1e-9);
}

TEST(StructureAlignmentTest, SymmetricRingTakesTheBestPlacement)
{
    // A regular hexagon of radius 1.4 around (dx, 0), turned by the given radians.
    const auto hexagon = [](double turn, float dx) {
        auto drawing = boost::make_shared<Drawing>();
        std::vector<AtomPtr> atoms;
        for (int i = 0; i < 6; ++i) {
            const double angle = turn + i * M_PI / 3;
            atoms.push_back(drawing->atom(6, float(std::cos(angle)) * 1.4f + dx,
                                          float(std::sin(angle)) * 1.4f));
        }
        for (int i = 0; i < 6; ++i)
            drawing->bond(atoms[std::size_t(i)], atoms[std::size_t((i + 1) % 6)], Bond::Aromatic);
        return std::pair{drawing, atoms};
    };
    // A turn of 0.4 is no multiple of the ring's 60 degrees (about 1.047), so the copy needs a
    // real rotation as well as the shift by 9.
    auto [reference, referenceAtoms] = hexagon(0.0, 0.0f);
    auto [moved, movedAtoms] = hexagon(0.4, 9.0f);
    const AlignmentResult result =
        alignToReference(AlignmentOptions(), moved->molecule, reference->molecule);
    EXPECT_NEAR(result.deviation, 0.0, 1e-4);
    EXPECT_EQ(result.matchedAtomCount, 6);
    // Every moved atom lies on some reference atom.
    for (const AtomPtr& atom : movedAtoms) {
        // The ring can be matched onto the other in twelve ways, six turns and six flips, so atom
        // i need not land on atom i. The nearest reference atom is looked up instead.
        double nearest = 1e9;
        for (const AtomPtr& target : referenceAtoms)
            nearest = std::min(
                nearest, double(corvane::distanceBetween(atom->position(), target->position())));
        EXPECT_LT(nearest, 1e-4);
    }
}

TEST(StructureAlignmentTest, NothingInCommonOrBadInputLeavesTheMoleculeAlone)
{
    Sample reference;
    // Its single C-C bond also occurs in the reference, yet the default options are expected to
    // report no common part.
    Drawing ethane;
    const AtomPtr a = ethane.atom(6, 0.0f, 0.0f);
    ethane.bond(a, ethane.atom(6, 1.0f, 1.0f));
    // Same elements and bonds as the sample, but without coordinates: the structures agree and
    // only the positions are lacking. Indices 2 and 5 are the oxygens, as in the sample's layout.
    Drawing unpositioned;
    std::vector<AtomPtr> bare;
    for (int i = 0; i < 6; ++i)
        bare.push_back(unpositioned.atom(i == 2 || i == 5 ? 8 : 6));
    unpositioned.bond(bare[0], bare[1]);
    unpositioned.bond(bare[1], bare[2]);
    unpositioned.bond(bare[1], bare[3]);
    unpositioned.bond(bare[3], bare[4]);
    unpositioned.bond(bare[4], bare[5], Bond::Double);
    const auto empty = boost::make_shared<corvane::Molecule>();

    // Each case must end in the same neutral result: deviation 0, identity transform and no
    // matched atoms. Null pointers on either side count as such input and must not crash.
    struct Case
    {
        const char* name;
        MoleculePtr moved;
        MoleculePtr reference;
    };
    for (const Case& c :
         {Case{"no common part", ethane.molecule, reference.d.molecule},
          Case{"no positions", unpositioned.molecule, reference.d.molecule},
          Case{"reference without positions", reference.d.molecule, unpositioned.molecule},
          Case{"empty molecule", empty, reference.d.molecule},
          Case{"no moved molecule", nullptr, reference.d.molecule},
          Case{"no reference", reference.d.molecule, nullptr}}) {
        SCOPED_TRACE(c.name);
        // The sample is the moved molecule in some cases and the reference in the others, so this
        // one position guards both roles.
        const XYCoordinate before = reference.atoms[3]->position();
        const AlignmentResult result = alignToReference(AlignmentOptions(), c.moved, c.reference);
        EXPECT_EQ(result.deviation, 0.0);
        EXPECT_TRUE(result.transform.isIdentity);
        EXPECT_EQ(result.matchedAtomCount, 0);
        EXPECT_EQ(reference.atoms[3]->position(), before);
    }
    // No case may invent coordinates for atoms that had none.
    for (const AtomPtr& atom : bare)
        EXPECT_TRUE(atom->position().isUndefined());
}

TEST(StructureAlignmentTest, UndefinedPositionsStayUndefinedAndStayOutOfTheFit)
{
    Sample reference;
    Sample moved(rotatedAndMoved);
    // An extra atom without a position outside the common part, and one common atom whose
    // position is missing.
    const AtomPtr extra = moved.d.atom(7);
    // The extra nitrogen has no partner in the reference, so it can enter neither the match nor
    // the fit.
    moved.d.bond(moved.atoms[0], extra);
    // A default-made coordinate is undefined. Atom 5 still belongs to the common part by its
    // bonding, but its pair must be left out of the fit, or the deviation would not be near zero.
    moved.atoms[5]->setPosition(XYCoordinate());
    const AlignmentResult result =
        alignToReference(AlignmentOptions(), moved.d.molecule, reference.d.molecule);
    EXPECT_NEAR(result.deviation, 0.0, 1e-4);
    EXPECT_TRUE(extra->position().isUndefined());
    EXPECT_TRUE(moved.atoms[5]->position().isUndefined());
    // The first five atoms carry positions; atom 5 is left out because it has none to compare.
    expectLandsOn({moved.atoms.begin(), moved.atoms.begin() + 5},
                  {reference.atoms.begin(), reference.atoms.begin() + 5});
}

// ---- fits ---------------------------------------------------------------------------------

TEST(StructureAlignmentTest, DeviationIsTheRootOfSummedSquares)
{
    // The best fit leaves each of the four points at distance 1 from its partner.
    const Eigen::MatrixXd p = points({{2, 0}, {0, 2}, {-2, 0}, {0, -2}});
    // Both squares are centred on the origin and the fit does not scale, so (2, 0) stays one unit
    // from (1, 0).
    const Eigen::MatrixXd q = points({{1, 0}, {0, 1}, {-1, 0}, {0, -1}});
    const PositionFit fit = leastSquaresFit(p, q, false);
    // Four squared distances of 1 add up to 4, whose root is 2; a root of the mean would give 1.
    EXPECT_NEAR(fit.first, 2.0, 1e-12);
    EXPECT_TRUE(fit.second.isApprox(Eigen::Matrix3d::Identity(), 1e-12));
}

TEST(StructureAlignmentTest, FitsOfMatrices)
{
    const Eigen::MatrixXd p = points({{0, 0}, {1, 0}, {0, 2}});
    // Q is P turned by 90 degrees and moved by (3, 4).
    const Eigen::MatrixXd q = points({{3, 4}, {3, 5}, {1, 4}});
    const PositionFit plain = leastSquaresFit(p, q, false);
    EXPECT_NEAR(plain.first, 0.0, 1e-12);
    Eigen::Matrix3d expected;
    // Filled row by row: x' = -y + 3 and y' = x + 4. Point (0, 2) of P thus goes to (1, 4), the
    // last row of Q.
    expected << 0, -1, 3, 1, 0, 4, 0, 0, 1;
    EXPECT_TRUE(plain.second.isApprox(expected, 1e-12));

    // The mirror image of Q: only the mirrored fit reaches it.
    Eigen::MatrixXd image = q;
    // Negating x turns (3, 5) into (-3, 5) and reverses the sense of the triangle, which no
    // rotation can follow.
    image.col(0) = -image.col(0);
    AlignmentOptions noMirror;
    noMirror.setAllowMirror(false);
    EXPECT_GT(fitWithOptionalMirror(noMirror, p, image).first, 0.5);
    const PositionFit best = fitWithOptionalMirror(AlignmentOptions(), p, image);
    EXPECT_NEAR(best.first, 0.0, 1e-12);
    EXPECT_NEAR(linearDeterminant(best.second), -1.0, 1e-12);

    // A tie keeps the plain fit.
    const Eigen::MatrixXd line = points({{0, 0}, {1, 1}});
    const Eigen::MatrixXd target = points({{2, 0}, {3, 1}});
    EXPECT_TRUE(fitWithOptionalMirror(AlignmentOptions(), line, target)
                    .second.isApprox(leastSquaresFit(line, target, false).second));

    // Three rows against two cannot be paired, and no rows at all give nothing to fit; both yield
    // the identity, the second even when a mirror is asked for.
    EXPECT_TRUE(leastSquaresFit(p, line, false).second.isIdentity());
    EXPECT_TRUE(
        leastSquaresFit(Eigen::MatrixXd(0, 2), Eigen::MatrixXd(0, 2), true).second.isIdentity());
}

// fitPositions does no matching: it pairs the atoms of two fragments by their place in the lists,
// so callers must pass them in corresponding order.
TEST(StructureAlignmentTest, FitPositionsNeedsEqualSizesAndTwoPositionedPairs)
{
    Sample reference;
    Sample moved(rotatedAndMoved);
    const corvane::MolecularFragment three(moved.d.molecule,
                                           {moved.atoms[0], moved.atoms[1], moved.atoms[3]}, {});
    const corvane::MolecularFragment two(reference.d.molecule,
                                         {reference.atoms[0], reference.atoms[1]}, {});
    // Three atoms against two: there is no pairing, so the identity comes back.
    EXPECT_TRUE(fitPositions(AlignmentOptions(), three, two).transform.isIdentity);

    const corvane::MolecularFragment threeReference(
        reference.d.molecule, {reference.atoms[0], reference.atoms[1], reference.atoms[3]}, {});
    const AlignmentResult fit = fitPositions(AlignmentOptions(), three, threeReference);
    EXPECT_FALSE(fit.transform.isIdentity);
    EXPECT_NEAR(fit.deviation, 0.0, 1e-4);
    // The fit leaves the matched count at 0, although three pairs were used.
    EXPECT_EQ(fit.matchedAtomCount, 0);

    // One positioned pair is left. It could fix a shift but no rotation, so the result must be the
    // identity. The fragment shares its atoms with the molecule and sees the cleared positions.
    moved.atoms[0]->setPosition(XYCoordinate());
    moved.atoms[1]->setPosition(XYCoordinate());
    EXPECT_TRUE(fitPositions(AlignmentOptions(), three, threeReference).transform.isIdentity);

    // Rows follow the order of the fragment's atoms, so row 1 is atom 1. The tolerance covers 1.3
    // having been stored as a float.
    const Eigen::MatrixXd positions = positionsToMatrix(threeReference);
    EXPECT_EQ(positions.rows(), 3);
    EXPECT_NEAR(positions(1, 0), 1.3, 1e-6);
    EXPECT_NEAR(positions(1, 1), 0.75, 1e-6);
}

TEST(StructureAlignmentTest, TransformHandednessAndApply)
{
    struct Case
    {
        double m00, m01, m10, m11;
        bool preserves;
    };
    // A negative determinant alone does not count as a reflection: 2 * -0.5 = -1 does, while -0.9
    // still preserves handedness. Swapping the axes gives -1, and a half turn, with both signs
    // negated, gives +1.
    for (const Case& c :
         {Case{1, 0, 0, 1, true}, Case{1, 0, 0, -1, false}, Case{0, 1, 1, 0, false},
          Case{2, 0, 0, -0.5, false}, Case{1, 0, 0, -0.9, true}, Case{-1, 0, 0, -1, true}}) {
        // This sum differs for each case, for example 999 for the second and 999.1 for the fifth,
        // so a failure can be told apart.
        SCOPED_TRACE(c.m00 * 1000 + c.m11);
        Eigen::Matrix3d matrix = Eigen::Matrix3d::Identity();
        matrix(0, 0) = c.m00;
        matrix(0, 1) = c.m01;
        matrix(1, 0) = c.m10;
        matrix(1, 1) = c.m11;
        EXPECT_EQ(AlignmentTransform(matrix).preservesHandedness(), c.preserves);
    }

    Sample sample;
    const AtomPtr bare = sample.d.atom(7);
    const XYCoordinate before = sample.atoms[1]->position();
    // A default transform has its identity flag set, and apply goes by that flag rather than by
    // the matrix.
    AlignmentTransform identity;
    identity.matrix(0, 2) = 5; // ignored while the flag is set
    identity.apply(*sample.d.molecule);
    EXPECT_EQ(sample.atoms[1]->position(), before);

    // Maps (x, y) to (x + 1, -y), so atom 1 moves from (1.3, 0.75) to (2.3, -0.75). Built from a
    // matrix, the transform is applied, and as a reflection it also reverses the wedge.
    Eigen::Matrix3d reflection = Eigen::Matrix3d::Identity();
    reflection(1, 1) = -1;
    reflection(0, 2) = 1;
    AlignmentTransform(reflection).apply(*sample.d.molecule);
    EXPECT_FLOAT_EQ(sample.atoms[1]->position().x(), 2.3f);
    EXPECT_FLOAT_EQ(sample.atoms[1]->position().y(), -0.75f);
    // The shift must not turn a missing position into a defined one.
    EXPECT_TRUE(bare->position().isUndefined());
    EXPECT_EQ(sample.wedge->wedge(), Bond::HashedNarrowAtSource);
}

TEST(StructureAlignmentTest, FragmentOfSubgraph)
{
    Sample sample;
    auto subgraph = boost::make_shared<Subgraph<corvane::Molecule>>(*sample.d.molecule);
    // Vertex 3 is listed twice; the fragment holds it once, and the atoms keep the order of first
    // appearance, 3 before 1.
    subgraph->vertices = {3, 1, 3};
    // Bond 2 is the one between atoms 1 and 3, so both its ends are among the vertices.
    subgraph->edges = {sample.d.edge(sample.d.molecule->bonds()[2])};
    const auto fragment = fragmentOfSubgraph(subgraph, sample.d.molecule);
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->atoms(), (std::vector<AtomPtr>{sample.atoms[3], sample.atoms[1]}));
    EXPECT_EQ(fragment->bonds().size(), 1u);
    EXPECT_EQ(fragment->parent(), sample.d.molecule);
    // Without a subgraph or without a parent molecule the result is a null pointer instead of an
    // empty fragment.
    EXPECT_FALSE(fragmentOfSubgraph(nullptr, sample.d.molecule));
    EXPECT_FALSE(fragmentOfSubgraph(subgraph, nullptr));
}

} // namespace
