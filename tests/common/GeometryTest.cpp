/*
 * Pins down the conventions of the geometry helpers with small cases that can be worked by hand:
 * vectors, quaternions, bounding boxes, range mapping, the IPv4 text check and parallelogram
 * transforms. Results that involve trigonometry are compared within a tolerance through two
 * overloads of one helper, while plain arithmetic on simple numbers is mostly compared exactly.
 * The tests share no state, so their order does not matter. Many cases fix behaviour at the edges,
 * such as flat boxes, NaN, zero axes and transforms without an inverse.
 */
#include "common/geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using selvane::BoundingBox;
using selvane::Quaternion;
using selvane::Vec3;

namespace
{

// Kept as a float so that the angles below are computed in the same precision as the code under
// test.
constexpr float pi = std::numbers::pi_v<float>;

// The tolerance is absolute and applies to each component, so larger coordinates may need a wider
// one.
void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Signs count here: q and -q turn points the same way but are not treated as equal.
void expectNear(Quaternion actual, Quaternion expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.w, expected.w, tolerance);
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(Geometry, VectorsHoldTheirComponentsAndCombine)
{
    EXPECT_EQ(Vec3(), Vec3(0, 0, 0));
    const Vec3 a(1, 2, 3);
    const Vec3 b(4, -5, 6);
    EXPECT_EQ(a + b, Vec3(5, -3, 9));
    EXPECT_EQ(a - b, Vec3(-3, 7, -3));
    EXPECT_FLOAT_EQ(a.dot(b), 4 - 10 + 18);
    EXPECT_EQ(Vec3(1, 0, 0).cross(Vec3(0, 1, 0)), Vec3(0, 0, 1));
    // Written out term by term, the cross product is (27, 6, -13).
    EXPECT_EQ(a.cross(b), Vec3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));

    EXPECT_EQ(a.getAxis(0), 1.0f);
    EXPECT_EQ(a.getAxis(1), 2.0f);
    EXPECT_EQ(a.getAxis(2), 3.0f);
    // An index outside 0 to 2 falls back to x instead of failing.
    EXPECT_EQ(a.getAxis(3), 1.0f);
    EXPECT_EQ(a.getAxis(-1), 1.0f);
}

TEST(Geometry, RotateAroundFollowsRodrigues)
{
    // A quarter turn about z takes x to y, which fixes the right-handed direction of positive
    // angles.
    expectNear(Vec3(1, 0, 0).rotateAround(Vec3(0, 0, 1), pi / 2), Vec3(0, 1, 0));
    expectNear(Vec3(0, 1, 0).rotateAround(Vec3(1, 0, 0), pi / 2), Vec3(0, 0, 1));
    expectNear(Vec3(2, 3, 4).rotateAround(Vec3(0, 0, 1), 2 * pi), Vec3(2, 3, 4));
    // A point on the axis stays put.
    expectNear(Vec3(0, 0, 5).rotateAround(Vec3(0, 0, 1), 1.234f), Vec3(0, 0, 5));
}

TEST(Geometry, QuaternionDefaultsToIdentityAndKeepsConstructorOrder)
{
    const Quaternion identity;
    // The scalar part w comes first, so identity is (1, 0, 0, 0).
    EXPECT_EQ(identity, Quaternion(1, 0, 0, 0));
    const Quaternion q(0.5f, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(q.w, 0.5f);
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.y, 0.2f);
    EXPECT_EQ(q.z, 0.3f);
    expectNear(identity.rotate(Vec3(1, 2, 3)), Vec3(1, 2, 3));
}

TEST(Geometry, HamiltonProductOfTheBasisUnits)
{
    const Quaternion one(1, 0, 0, 0), i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    const Quaternion minusOne(-1, 0, 0, 0);
    EXPECT_EQ(i * j, k);
    EXPECT_EQ(j * k, i);
    EXPECT_EQ(k * i, j);
    // Swapping the factors flips the sign, so a product with its operands reversed would fail
    // here.
    EXPECT_EQ(j * i, Quaternion(0, 0, 0, -1));
    EXPECT_EQ(i * i, minusOne);
    EXPECT_EQ(i * j * k, minusOne);
    EXPECT_EQ(one * k, k);

    // A general product, worked by hand: (1 + 2i + 3j + 4k)(5 + 6i + 7j + 8k).
    EXPECT_EQ(Quaternion(1, 2, 3, 4) * Quaternion(5, 6, 7, 8), Quaternion(-60, 12, 30, 24));
}

TEST(Geometry, QuaternionsRotatePoints)
{
    const auto quarterAboutZ = Quaternion::fromAxisAngle(Vec3(0, 0, 1), pi / 2);
    // A quaternion holds half the angle: for 90° both cos 45° and sin 45° are √0.5, which land in
    // w and z.
    expectNear(quarterAboutZ, Quaternion(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)));
    expectNear(quarterAboutZ.rotate(Vec3(1, 0, 0)), Vec3(0, 1, 0));
    // The part along the axis is kept, so z stays 2 while (0, 1) turns to (-1, 0).
    expectNear(quarterAboutZ.rotate(Vec3(0, 1, 2)), Vec3(-1, 0, 2));

    // The product rotates by the right-hand factor first.
    const auto quarterAboutX = Quaternion::fromAxisAngle(Vec3(1, 0, 0), pi / 2);
    const auto both = quarterAboutX * quarterAboutZ;
    expectNear(both.rotate(Vec3(1, 0, 0)), quarterAboutX.rotate(quarterAboutZ.rotate(Vec3(1, 0, 0))));
    // Turning about z first gives (0, 1, 0), and the turn about x then gives (0, 0, 1). In the
    // opposite order the point would end at (0, 1, 0), so this check tells the two orders apart.
    expectNear(both.rotate(Vec3(1, 0, 0)), Vec3(0, 0, 1));

    // Rotating by q and then by its conjugate gives the point back.
    const auto q = Quaternion::fromAxisAngle(Vec3(1, 2, 3), 0.7f);
    // The axis is not of unit length and the coordinates are larger, so the tolerance is ten times
    // wider.
    expectNear(q.conjugate().rotate(q.rotate(Vec3(4, -5, 6))), Vec3(4, -5, 6), 1e-4f);

    // Same answer as Rodrigues' formula about the unit axis.
    const Vec3 axis(0, 0.6f, 0.8f);
    // The axis has unit length, as 0.36 + 0.64 = 1, so both methods describe the same turn.
    expectNear(Quaternion::fromAxisAngle(axis, 1.1f).rotate(Vec3(3, 1, -2)),
               Vec3(3, 1, -2).rotateAround(axis, 1.1f), 1e-4f);

    // Only the direction of a quaternion counts; a zero quaternion or axis leaves points alone.
    const Quaternion scaled(quarterAboutZ.w * 3, 0, 0, quarterAboutZ.z * 3);
    expectNear(scaled.rotate(Vec3(1, 0, 0)), Vec3(0, 1, 0));
    expectNear(Quaternion(0, 0, 0, 0).rotate(Vec3(1, 2, 3)), Vec3(1, 2, 3));
    // A zero axis has no direction, so the result is exactly the identity whatever the angle.
    EXPECT_EQ(Quaternion::fromAxisAngle(Vec3(), 1.0f), Quaternion());
}

TEST(Geometry, BoxDenormalisesWithoutClamping)
{
    const BoundingBox box(Vec3(-10, -5, 0), Vec3(10, 5, 4));
    EXPECT_EQ(box.min, Vec3(-10, -5, 0));
    EXPECT_EQ(box.max, Vec3(10, 5, 4));
    // On each axis -1 maps to the minimum, 1 to the maximum and 0 to the middle, which is 2 for z
    // from 0 to 4.
    EXPECT_EQ(box.denormalise(Vec3(-1, 1, 0)), Vec3(-10, 5, 2));
    // Values beyond 1 carry on in a straight line: the centre 0 plus 2 times the half width 10
    // gives 20.
    EXPECT_EQ(box.denormalise(Vec3(2, 0, -1)), Vec3(20, 0, 0));
    EXPECT_EQ(box.denormaliseAxis(1, -3.0f), -15.0f);

    const auto inner = box.denormaliseBox(BoundingBox(Vec3(-0.5f, -1, -1), Vec3(0.5f, 1, 1)));
    EXPECT_EQ(inner, BoundingBox(Vec3(-5, -5, 0), Vec3(5, 5, 4)));

    // The corners are kept as given.
    const BoundingBox reversed(Vec3(1, 1, 1), Vec3(-1, -1, -1));
    EXPECT_EQ(reversed.min, Vec3(1, 1, 1));
    // The corners are not sorted, so -1 still maps to `min`, which is 1 here.
    EXPECT_EQ(reversed.denormaliseAxis(0, -1.0f), 1.0f);
}

TEST(Geometry, BoxNormalisesOnlyInsideAndOnNonFlatAxes)
{
    const BoundingBox box(Vec3(-10, -5, 0), Vec3(10, 5, 4));
    EXPECT_EQ(box.normaliseAxis(0, -10.0f), -1.0f);
    EXPECT_EQ(box.normaliseAxis(0, 10.0f), 1.0f);
    EXPECT_EQ(box.normaliseAxis(2, 2.0f), 0.0f);
    // The edges themselves count as inside, but the very next float beyond them gives no value.
    // There is no tolerance here, unlike in `contains`.
    EXPECT_FALSE(box.normaliseAxis(0, std::nextafter(10.0f, 11.0f)));
    EXPECT_FALSE(box.normaliseAxis(0, std::nextafter(-10.0f, -11.0f)));
    EXPECT_FALSE(box.normaliseAxis(0, std::nanf("")));

    const auto n = box.normalise(Vec3(5, 0, 1));
    ASSERT_TRUE(n);
    // x is 5 / 10 = 0.5, and z is 1 / 4 * 2 - 1 = -0.5.
    EXPECT_EQ(*n, Vec3(0.5f, 0, -0.5f));
    // Only z is outside, since 5 is above 4, yet the whole point gives no value.
    EXPECT_FALSE(box.normalise(Vec3(5, 0, 5)));

    const BoundingBox flat(Vec3(-1, 3, 0), Vec3(1, 3, 1));
    // On an axis without extent every input here leads to the single coordinate 3.
    EXPECT_EQ(flat.denormaliseAxis(1, -1.0f), 3.0f);
    EXPECT_EQ(flat.denormaliseAxis(1, 0.25f), 3.0f);
    EXPECT_EQ(flat.denormaliseAxis(1, 7.0f), 3.0f);
    // The way back has no value even for a point on the plane, because its position would mean
    // dividing by a zero width.
    EXPECT_FALSE(flat.normaliseAxis(1, 3.0f));
    EXPECT_FALSE(flat.normalise(Vec3(0, 3, 0.5f)));

    // Corners a rounding step apart count as equal.
    const BoundingBox nearlyFlat(Vec3(0, 1000.0f, 0), Vec3(1, std::nextafter(1000.0f, 2000.0f), 1));
    EXPECT_FALSE(nearlyFlat.normaliseAxis(1, 1000.0f));
}

TEST(Geometry, ContainsAllowsASmallTolerance)
{
    const BoundingBox box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    // The tolerance lies between 5e-7, which passes, and 2e-6, which does not.
    EXPECT_TRUE(box.contains(Vec3(-5e-7f, 0.5f, 0.5f)));
    EXPECT_FALSE(box.contains(Vec3(-2e-6f, 0.5f, 0.5f)));
    EXPECT_TRUE(box.contains(Vec3(1, 1, 1)));
    EXPECT_FALSE(box.contains(Vec3(0.5f, 0.5f, 1.1f)));
    EXPECT_TRUE(box.containsXY({0.5f, 1.0f}));
    // z plays no part: the box spans 5 to 6 there and the point has no z at all.
    EXPECT_TRUE(BoundingBox(Vec3(0, 0, 5), Vec3(1, 1, 6)).containsXY({0.5f, 0.5f}));
    EXPECT_FALSE(box.containsXY({1.1f, 0.5f}));
    EXPECT_FALSE(box.contains(Vec3(std::nanf(""), 0.5f, 0.5f)));
}

TEST(Geometry, MapRangeExtrapolates)
{
    // 0.5 gives 10 + 0.5 * 10 = 15. Inputs outside 0 to 1 are not clamped, so 2 gives 30 and -1
    // gives 0.
    EXPECT_EQ(selvane::mapRange(0.5f, 0, 1, 10, 20), 15.0f);
    EXPECT_EQ(selvane::mapRange(2.0f, 0, 1, 10, 20), 30.0f);
    EXPECT_EQ(selvane::mapRange(-1.0f, 0, 1, 10, 20), 0.0f);
}

TEST(Geometry, IPv4AddressCheck)
{
    // Leading zeros are allowed up to three digits in a part, and the text comes back unchanged,
    // not normalised.
    for (const char* valid : {"192.168.1.10", "0.0.0.0", "255.255.255.255", "010.001.02.3", "1.2.3.004"})
    {
        const auto result = selvane::isValidIPv4Address(valid);
        ASSERT_TRUE(result) << valid;
        EXPECT_EQ(*result, juce::String(valid));
    }
    for (const char* invalid : {"256.1.1.1", "1.256.1.1", "1.1.256.1", "1.1.1.256", "1.2.3", "1.2.3.4.",
                                "1.2.3.4.5", "", "a.b.c.d", " 1.2.3.4", "1.2.3.0004", "1..2.3"})
        EXPECT_FALSE(selvane::isValidIPv4Address(invalid)) << invalid;
}

TEST(Geometry, ParallelogramTransformMapsCornersAndBack)
{
    using P = juce::Point<float>;
    const juce::Parallelogram<float> from(juce::Rectangle<float>(0, 0, 2, 1));
    const juce::Parallelogram<float> to(P(10, 10), P(14, 10), P(10, 20));
    // The 2 by 1 rectangle becomes 4 by 10 with its corner at (10, 10), so x becomes 10 + 2x and y
    // becomes 10 + 10y.
    const auto t = selvane::transformFromParallelograms(from, to);

    EXPECT_EQ(selvane::applyTransform(t, from.topLeft), to.topLeft);
    EXPECT_EQ(selvane::applyTransform(t, from.topRight), to.topRight);
    EXPECT_EQ(selvane::applyTransform(t, from.bottomLeft), to.bottomLeft);
    // The fourth corner is not stored in a parallelogram but follows from the other three, so it
    // tests the mapping beyond the given points.
    const auto corner = selvane::applyTransform(t, from.getBottomRight());
    EXPECT_FLOAT_EQ(corner.x, 14);
    EXPECT_FLOAT_EQ(corner.y, 20);

    // Solving 10 + 2x = 12 and 10 + 10y = 15 gives (1, 0.5).
    const auto back = selvane::applyInverseTransform(t, P(12, 15));
    EXPECT_FLOAT_EQ(back.x, 1);
    EXPECT_FLOAT_EQ(back.y, 0.5f);

    // A transform that cannot be inverted is used as it is.
    const juce::AffineTransform singular(1, 1, 0, 1, 1, 0);
    // Both rows are x + y, so the determinant is 0 and no inverse exists. The forward mapping of
    // (2, 3) gives (5, 5).
    EXPECT_EQ(selvane::applyInverseTransform(singular, P(2, 3)), P(5, 5));
}
