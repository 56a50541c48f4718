#pragma once

// Positions, orientations and the venue box onto which normalised coordinates map.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace selvane
{

/** A position or direction in venue units. */
struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xToUse, float yToUse, float zToUse)
        : x(xToUse)
        , y(yToUse)
        , z(zToUse)
    {
    }

    constexpr Vec3 operator+(Vec3 other) const { return {x + other.x, y + other.y, z + other.z}; }
    constexpr Vec3 operator-(Vec3 other) const { return {x - other.x, y - other.y, z - other.z}; }
    constexpr Vec3 operator*(float factor) const { return {x * factor, y * factor, z * factor}; }
    constexpr bool operator==(const Vec3&) const = default;

    /** x for 0, y for 1, z for 2, and x for any other number. */
    float getAxis(int axis) const;

    Vec3 cross(Vec3 other) const;
    float dot(Vec3 other) const;

    /** Rodrigues' rotation about `axis` (used unchanged: only a unit axis gives a pure rotation). */
    Vec3 rotateAround(Vec3 axis, float angleRadians) const;
};

/** An orientation; the default is the identity rotation. */
struct Quaternion
{
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float wToUse, float xToUse, float yToUse, float zToUse)
        : w(wToUse)
        , x(xToUse)
        , y(yToUse)
        , z(zToUse)
    {
    }

    constexpr bool operator==(const Quaternion&) const = default;

    /** The Hamilton product: (this * other) rotates by `other` first, then by this. */
    Quaternion operator*(const Quaternion& other) const;

    Quaternion conjugate() const { return {w, -x, -y, -z}; }
    float length() const;

    /** The same rotation with length 1; the identity when the length is 0 or not finite. */
    Quaternion normalised() const;

    /** The rotation of `angleRadians` about `axis` (normalised here; a zero axis gives the identity). */
    static Quaternion fromAxisAngle(Vec3 axis, float angleRadians);

    /** Rotates a point about the origin: q p q^-1. A quaternion that is not of unit length is
        normalised first, so only its direction counts. */
    Vec3 rotate(Vec3 point) const;
};

/** ((value - fromMin) / (fromMax - fromMin)) * (toMax - toMin) + toMin, without clamping. */
float mapRange(float value, float fromMin, float fromMax, float toMin, float toMax);

/** min - tolerance < value < max + tolerance. */
bool isInsideWithTolerance(float value, float min, float max, float tolerance);

/** A box given by two corners; normalised coordinates run from -1 at `min` to +1 at `max`. */
struct BoundingBox
{
    Vec3 min;
    Vec3 max;

    BoundingBox() = default;
    /** The corners are kept in the order given, neither sorted nor checked. */
    BoundingBox(Vec3 minToUse, Vec3 maxToUse)
        : min(minToUse)
        , max(maxToUse)
    {
    }

    bool operator==(const BoundingBox&) const = default;

    /** -1 gives the minimum, +1 the maximum; values outside -1..1 land outside the box. */
    float denormaliseAxis(int axis, float value) const;
    Vec3 denormalise(Vec3 normalised) const;
    BoundingBox denormaliseBox(BoundingBox normalised) const;

    /** Bounds included. */
    bool isInsideAxis(int axis, float value) const;

    /** No value outside the box or on an axis whose two corners are (nearly) equal. */
    std::optional<float> normaliseAxis(int axis, float value) const;
    std::optional<Vec3> normalise(Vec3 point) const;

    /** Inside with a tolerance of 1e-6 on every axis. */
    bool contains(Vec3 point) const;
    bool containsXY(juce::Point<float> point) const;
};

/** The text when it is a dotted IPv4 address of four numbers 0 to 255, else no value. */
std::optional<juce::String> isValidIPv4Address(const juce::String& text);

/** The transform that takes `from`'s corners onto `to`'s. */
juce::AffineTransform transformFromParallelograms(juce::Parallelogram<float> from,
                                                  juce::Parallelogram<float> to);
juce::Point<float> applyTransform(const juce::AffineTransform& transform, juce::Point<float> point);
/** Uses the inverse transform (the transform itself when it cannot be inverted). */
juce::Point<float> applyInverseTransform(const juce::AffineTransform& transform, juce::Point<float> point);

} // namespace selvane
