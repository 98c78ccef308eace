/*
 * Checks the 2D and 3D coordinate values: when a point counts as unset, how floats are compared,
 * the plane geometry, and the text form of 3D points. The unset marker runs through all of these
 * areas: a 2D point without an x is undefined and is left alone by rotation, the centroid of no
 * points is undefined, and text that breaks off leaves the remaining components unset.
 */
#include "chemistry/Coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace corvane;

namespace {

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float pi = std::numbers::pi_v<float>;

} // namespace

TEST(XYCoordinateTest, UnsetMarkerDecidesDefinedness)
{
    EXPECT_TRUE(XYCoordinate().isUndefined());
    EXPECT_FALSE(XYCoordinate().isDefined());
    EXPECT_TRUE(XYCoordinate(0, 0).isDefined());
    const XYCoordinate half(unsetCoordinate, 5);
    EXPECT_TRUE(half.isUndefined());
    EXPECT_FALSE(half.isDefined());
}

TEST(XYCoordinateTest, NearlyEqualFloats)
{
    EXPECT_TRUE(floatsNearlyEqual(0, 0));
    // The tolerance scales with the operands, so against 0 even 1e-30 counts as different, while 1
    // and 1.000001 count as equal.
    EXPECT_FALSE(floatsNearlyEqual(0, 1e-30f));
    EXPECT_FALSE(floatsNearlyEqual(notANumber, notANumber));
    EXPECT_FALSE(XYCoordinate(1, 1).differs(XYCoordinate(1.000001f, 1)));
    EXPECT_TRUE(XYCoordinate(0, 0).differs(XYCoordinate(0.000001f, 0)));
}

TEST(XYCoordinateTest, Arithmetic)
{
    XYCoordinate p(1, 2);
    EXPECT_EQ(p.scaled(2), XYCoordinate(2, 4));
    EXPECT_EQ(p.plus({3, 4}), XYCoordinate(4, 6));
    EXPECT_EQ(p.minus({3, 4}), XYCoordinate(-2, -2));
    p.subtract({1, 1});
    EXPECT_EQ(p, XYCoordinate(0, 1));
    p.x() = 7;
    EXPECT_EQ(p.x(), 7);
    EXPECT_FLOAT_EQ(distanceBetween({0, 0}, {3, 4}), 5);
}

TEST(XYCoordinateTest, RotationIsClockwiseAndSkipsUnsetPoints)
{
    XYCoordinate p(1, 0);
    // With y pointing up, a quarter turn clockwise takes (1, 0) to (0, -1).
    p.rotateAbout(pi / 2, {0, 0});
    EXPECT_NEAR(p.x(), 0, 1e-6);
    EXPECT_NEAR(p.y(), -1, 1e-6);

    XYCoordinate q(3, 1);
    q.rotateAbout(pi, {2, 1});
    EXPECT_NEAR(q.x(), 1, 1e-6);
    EXPECT_NEAR(q.y(), 1, 1e-6);

    XYCoordinate unset(unsetCoordinate, 3);
    unset.rotateAbout(1, {0, 0});
    EXPECT_EQ(unset, XYCoordinate(unsetCoordinate, 3));
}

TEST(XYCoordinateTest, AngleBetweenVectors)
{
    // The first vector has zero length and so no direction; the result is exactly 0.
    EXPECT_EQ(angleBetween({1, 1}, {1, 1}, {0, 0}, {1, 0}), 0);
    EXPECT_NEAR(angleBetween({0, 0}, {1, 0}, {0, 0}, {0, 2}), pi / 2, 1e-6);
    // Only directions count: (5, 5) to (3, 5) is the vector (-2, 0), opposite to (1, 0).
    EXPECT_NEAR(angleBetween({0, 0}, {1, 0}, {5, 5}, {3, 5}), pi, 1e-6);
}

TEST(XYCoordinateTest, Centroid)
{
    EXPECT_TRUE(centroidOf({}).isUndefined());
    EXPECT_EQ(centroidOf({{0, 0}, {2, 4}}), XYCoordinate(1, 2));
}

TEST(XYZCoordinateTest, TextForm)
{
    EXPECT_TRUE(XYZCoordinate().isUnset());
    EXPECT_TRUE(XYZCoordinate(1, unsetCoordinate, 2).isUnset());
    EXPECT_EQ(XYZCoordinate(1.5f, 2, 3).toText(7), "1 0 1.5 2 3");
    // The second token is the unset flag: 1 ends the text, 0 is followed by the three components.
    EXPECT_EQ(XYZCoordinate().toText(7), "1 1");
    EXPECT_TRUE(XYZCoordinate::fromText("1 1").isUnset());
    EXPECT_EQ(XYZCoordinate::fromText("1 0 1.5 2 3"), XYZCoordinate(1.5f, 2, 3));

    const XYZCoordinate precise(0.1234567f, -1e-5f, 12345.67f);
    const XYZCoordinate back = XYZCoordinate::fromText(precise.toText(7));
    EXPECT_FLOAT_EQ(back.x(), precise.x());
    EXPECT_FLOAT_EQ(back.y(), precise.y());
    EXPECT_FLOAT_EQ(back.z(), precise.z());
}

TEST(XYZCoordinateTest, MalformedTextLeavesUnreadComponentsUnset)
{
    struct Case
    {
        const char* text;
        XYZCoordinate expected;
    };
    // Reading stops at the first token that is not wholly a finite number. In "1 0 nan 5 6" the 5
    // and 6 are therefore ignored, and the 6 of "6abc" does not count as z.
    const Case cases[] = {
        {"", {}},
        {"x y", {}},
        {"1 0", {}},
        {"1 0 4 5", {4, 5, unsetCoordinate}},
        {"1 0 4 five 6", {4, unsetCoordinate, unsetCoordinate}},
        {"1 0 4 5 6abc", {4, 5, unsetCoordinate}},
        {"1 0 nan 5 6", {}},
        {"1 0 4 -inf 6", {4, unsetCoordinate, unsetCoordinate}},
        {"1 0 4 5 infinity", {4, 5, unsetCoordinate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const XYZCoordinate point = XYZCoordinate::fromText(c.text);
        EXPECT_EQ(point, c.expected);
    }
}
