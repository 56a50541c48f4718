/*
 * Maps points between normalised coordinates and a box, rotates vectors and applies 2D transforms,
 * keeping no state between calls apart from one compiled regular expression. The box conversions
 * go axis by axis: mapRange() does the arithmetic in both directions, and only the way into
 * normalised coordinates refuses a point outside the box or a flat axis. Quaternion rotation
 * builds on the product, the conjugate and normalised().
 */
#include "common/geometry/Geometry.h"

#include <cmath>
#include <limits>
#include <regex>

namespace selvane
{

namespace
{

/** Equal within float precision; values that are not finite count only when exactly equal. */
bool approximatelyEqual(float a, float b)
{
    // Infinity minus infinity is NaN, so equal infinities need the exact comparison. NaN equals
    // nothing, not even itself.
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b;
    const auto difference = std::abs(a - b);
    // The first bound serves values next to 0, where the relative one shrinks away. The second
    // grows with the values: near 1000 it allows a difference of about 0.00012.
    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
}

} // namespace

float Vec3::getAxis(int axis) const
{
    switch (axis)
    {
    case 1:
        return y;
    case 2:
        return z;
    default:
        return x;
    }
}

Vec3 Vec3::cross(Vec3 o) const
{
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

float Vec3::dot(Vec3 o) const
{
    return x * o.x + y * o.y + z * o.z;
}

Vec3 Vec3::rotateAround(Vec3 axis, float angleRadians) const
{
    const float c = std::cos(angleRadians);
    const float s = std::sin(angleRadians);
    // Turning (1, 0, 0) by 90 degrees about (0, 0, 1) makes c 0 and s 1, which leaves the cross
    // product (0, 1, 0), apart from rounding.
    return *this * c + axis.cross(*this) * s + axis * (axis.dot(*this) * (1.0f - c));
}

Quaternion Quaternion::operator*(const Quaternion& o) const
{
    return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
}

float Quaternion::length() const
{
    return std::sqrt(w * w + x * x + y * y + z * z);
}

Quaternion Quaternion::normalised() const
{
    const auto l = length();
    // Dividing by such a length would spread infinities or NaN into the components.
    if (!(l > 0.0f) || !std::isfinite(l))
        return {};
    return {w / l, x / l, y / l, z / l};
}

Quaternion Quaternion::fromAxisAngle(Vec3 axis, float angleRadians)
{
    const auto l = std::sqrt(axis.dot(axis));
    if (!(l > 0.0f) || !std::isfinite(l))
        return {};
    // Dividing by l scales the axis to unit length in the same step. The angle is halved because
    // rotate() applies the quaternion on both sides of the point; 90 degrees about z gives w and z
    // of about 0.707.
    const auto s = std::sin(angleRadians * 0.5f) / l;
    return {std::cos(angleRadians * 0.5f), axis.x * s, axis.y * s, axis.z * s};
}

Vec3 Quaternion::rotate(Vec3 point) const
{
    // The conjugate equals the inverse only at unit length, so the scaling has to come first.
    const auto q = normalised();
    const Quaternion p{0.0f, point.x, point.y, point.z};
    const auto r = q * p * q.conjugate();
    return {r.x, r.y, r.z};
}

float mapRange(float value, float fromMin, float fromMax, float toMin, float toMax)
{
    // The source bounds must differ, or this divides by zero. Taking 7.5 from 0..10 to -1..1 gives
    // 0.75 * 2 - 1 = 0.5.
    return ((value - fromMin) / (fromMax - fromMin)) * (toMax - toMin) + toMin;
}

bool isInsideWithTolerance(float value, float min, float max, float tolerance)
{
    return value + tolerance > min && max + tolerance > value;
}

float BoundingBox::denormaliseAxis(int axis, float value) const
{
    return mapRange(value, -1.0f, 1.0f, min.getAxis(axis), max.getAxis(axis));
}

Vec3 BoundingBox::denormalise(Vec3 normalised) const
{
    return {denormaliseAxis(0, normalised.x), denormaliseAxis(1, normalised.y),
            denormaliseAxis(2, normalised.z)};
}

BoundingBox BoundingBox::denormaliseBox(BoundingBox normalised) const
{
    return {denormalise(normalised.min), denormalise(normalised.max)};
}

bool BoundingBox::isInsideAxis(int axis, float value) const
{
    // NaN fails both comparisons, and nothing is inside an axis whose minimum lies above its
    // maximum.
    return value >= min.getAxis(axis) && value <= max.getAxis(axis);
}

std::optional<float> BoundingBox::normaliseAxis(int axis, float value) const
{
    const auto low = min.getAxis(axis);
    const auto high = max.getAxis(axis);
    // A flat axis would make mapRange() divide by zero.
    if (!isInsideAxis(axis, value) || approximatelyEqual(low, high))
        return std::nullopt;
    return mapRange(value, low, high, -1.0f, 1.0f);
}

std::optional<Vec3> BoundingBox::normalise(Vec3 point) const
{
    const auto x = normaliseAxis(0, point.x);
    const auto y = normaliseAxis(1, point.y);
    const auto z = normaliseAxis(2, point.z);
    // One refused axis refuses the whole point.
    if (!x || !y || !z)
        return std::nullopt;
    return Vec3{*x, *y, *z};
}

bool BoundingBox::contains(Vec3 point) const
{
    constexpr float tolerance = 1e-6f;
    for (int axis = 0; axis < 3; ++axis)
        if (!isInsideWithTolerance(point.getAxis(axis), min.getAxis(axis), max.getAxis(axis), tolerance))
            return false;
    return true;
}

bool BoundingBox::containsXY(juce::Point<float> point) const
{
    constexpr float tolerance = 1e-6f;
    return isInsideWithTolerance(point.x, min.x, max.x, tolerance) &&
           isInsideWithTolerance(point.y, min.y, max.y, tolerance);
}

std::optional<juce::String> isValidIPv4Address(const juce::String& text)
{
    static const std::regex pattern(
        R"(^((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$)",
        std::regex::ECMAScript);
    if (std::regex_match(text.toStdString(), pattern))
        return text;
    return std::nullopt;
}

juce::AffineTransform transformFromParallelograms(juce::Parallelogram<float> from,
                                                  juce::Parallelogram<float> to)
{
    // Three pairs of corners fix an affine transform. The fourth corner follows, because such a
    // transform keeps parallel sides parallel.
    return juce::AffineTransform::fromTargetPoints(from.topLeft, to.topLeft, from.bottomLeft, to.bottomLeft,
                                                   from.topRight, to.topRight);
}

juce::Point<float> applyTransform(const juce::AffineTransform& t, juce::Point<float> p)
{
    return {t.mat00 * p.x + t.mat01 * p.y + t.mat02, t.mat10 * p.x + t.mat11 * p.y + t.mat12};
}

juce::Point<float> applyInverseTransform(const juce::AffineTransform& t, juce::Point<float> p)
{
    return applyTransform(t.inverted(), p);
}

} // namespace selvane
