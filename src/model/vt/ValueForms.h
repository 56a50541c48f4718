#pragma once

// The stored form of each value type in a tree. Setters write through toVar; getters read back
// through fromVar, which falls back to the type's default for a value it cannot read.
//
//   bool, int, juce::String      their own var kinds
//   float, double                a double var of the same value
//   juce::Uuid                   32 lower-case hexadecimal digits without dashes
//   std::optional<juce::Uuid>    the uuid text, or a void var when empty
//   enum with an EnumTable       its table text
//   juce::Colour                 "#" and six upper-case hexadecimal digits, red, green, blue
//   Vec3, Quaternion, 2-D point  "x y z", "w x y z", "x y" (numbers as an ostream writes a double)
//   Count<N>                     an int var
//
// Stored values can come from files and the Core, so reading never fails or throws, except for
// enums, whose fromVar throws like EnumStringMap::fromString; tryFromVar reads them (and the
// other forms that can be unreadable) without throwing. A type gets a stored form by
// specialising ValueForm.

#include "model/Counting.h"
#include "model/enums/EnumStringMap.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace selvane::vt
{

/** A point of an outline in the plane of a venue layer. */
struct Point2D
{
    Point2D() = default;
    Point2D(float xToUse, float yToUse)
        : x(xToUse)
        , y(yToUse)
    {
    }

    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const Point2D&, const Point2D&) = default;
};

// Geometry value types are taken by shape, so that any position (x, y, z), rotation (w, x, y, z)
// or point (x, y) type with float members and a constructor in the same order gets its text form.
// clang-format off
template <typename T>
concept Vec3Like =
    requires(const T& v) { { v.x } -> std::convertible_to<float>; { v.y } -> std::convertible_to<float>;
                           { v.z } -> std::convertible_to<float>; }
    && !requires(const T& v) { v.w; }
    && std::constructible_from<T, float, float, float>;

template <typename T>
concept QuaternionLike =
    requires(const T& v) { { v.w } -> std::convertible_to<float>; { v.x } -> std::convertible_to<float>;
                           { v.y } -> std::convertible_to<float>; { v.z } -> std::convertible_to<float>; }
    && std::constructible_from<T, float, float, float, float>;

template <typename T>
concept PointLike =
    requires(const T& v) { { v.x } -> std::convertible_to<float>; { v.y } -> std::convertible_to<float>; }
    && !requires(const T& v) { v.z; }
    && std::constructible_from<T, float, float>;
// clang-format on

// The conversions behind the value forms, for code that handles vars itself.

/** The uuid text: 32 lower-case hexadecimal digits. */
juce::String toUuidText(const juce::Uuid& uuid);
/** Parses a uuid text (as juce::Uuid does; text that is no uuid gives some other uuid). */
juce::Uuid toUuid(const juce::var& value);

/** "#" and the six upper-case hexadecimal digits of red, green and blue; alpha is dropped. */
juce::String toColourText(juce::Colour colour);
/** The opaque colour of a text that, without its "#" characters, is six hexadecimal digits. */
std::optional<juce::Colour> fromColourText(const juce::String& text);

/** The numbers as a standard stream writes doubles (six significant digits), one space apart. */
juce::String toNumbersText(const float* values, std::size_t count);
/** Reads `count` numbers from a text split at every space, tab, carriage return and line feed,
    each a separator of its own. Empty unless the value is a text of exactly `count` pieces;
    a piece reads as its leading number (0 when it has none). A number that is not finite or
    beyond the range of float makes the text unreadable. */
bool fromNumbersText(const juce::var& value, float* values, std::size_t count);

/** The var's number as a double; empty when it is not finite. */
std::optional<double> tryFiniteDouble(const juce::var& value);
/** The var's number as a float; empty when it is not finite or beyond float range. */
std::optional<float> tryFiniteFloat(const juce::var& value);

template <typename T>
struct ValueForm;

template <>
struct ValueForm<juce::var>
{
    static juce::var toVar(const juce::var& value) { return value; }
    static juce::var fromVar(const juce::var& value) { return value; }
};

template <>
struct ValueForm<bool>
{
    static juce::var toVar(bool value) { return value; }
    static bool fromVar(const juce::var& value) { return static_cast<bool>(value); }
};

template <>
struct ValueForm<int>
{
    static juce::var toVar(int value) { return value; }
    /** JUCE's conversion, saturating instead of overflowing for values beyond int. */
    static int fromVar(const juce::var& value) { return counting::toIntSaturated(value); }
};

template <>
struct ValueForm<float>
{
    static juce::var toVar(float value) { return static_cast<double>(value); }
    /** 0 when the number is not finite or beyond float range. */
    static float fromVar(const juce::var& value) { return tryFiniteFloat(value).value_or(0.0f); }
    static std::optional<float> tryFromVar(const juce::var& value) { return tryFiniteFloat(value); }
    static bool canStore(float value) { return std::isfinite(value); }
};

template <>
struct ValueForm<double>
{
    static juce::var toVar(double value) { return value; }
    /** 0 when the number is not finite. */
    static double fromVar(const juce::var& value) { return tryFiniteDouble(value).value_or(0.0); }
    static std::optional<double> tryFromVar(const juce::var& value) { return tryFiniteDouble(value); }
    static bool canStore(double value) { return std::isfinite(value); }
};

template <>
struct ValueForm<juce::String>
{
    static juce::var toVar(const juce::String& value) { return value; }
    static juce::String fromVar(const juce::var& value) { return value.toString(); }
};

template <>
struct ValueForm<std::string>
{
    static juce::var toVar(const std::string& value) { return juce::String(value); }
    static std::string fromVar(const juce::var& value) { return value.toString().toStdString(); }
};

template <>
struct ValueForm<juce::Uuid>
{
    static juce::var toVar(const juce::Uuid& value) { return toUuidText(value); }
    static juce::Uuid fromVar(const juce::var& value) { return toUuid(value); }
};

template <>
struct ValueForm<std::optional<juce::Uuid>>
{
    static juce::var toVar(const std::optional<juce::Uuid>& value)
    {
        return value ? juce::var(toUuidText(*value)) : juce::var();
    }

    /** A uuid only for a non-empty text. */
    static std::optional<juce::Uuid> fromVar(const juce::var& value)
    {
        if (value.isString() && value.toString().isNotEmpty())
            return toUuid(value);
        return std::nullopt;
    }
};

template <>
struct ValueForm<juce::Colour>
{
    static juce::var toVar(juce::Colour value) { return toColourText(value); }
    static std::optional<juce::Colour> tryFromVar(const juce::var& value)
    {
        return value.isString() ? fromColourText(value.toString()) : std::nullopt;
    }
    /** Opaque black when the text is no colour. */
    static juce::Colour fromVar(const juce::var& value)
    {
        return tryFromVar(value).value_or(juce::Colour(0xff000000));
    }
};

template <TableEnum E>
struct ValueForm<E>
{
    static juce::var toVar(E value) { return enumTable<E>().toString(value); }
    /** Throws std::out_of_range for a text outside the table. */
    static E fromVar(const juce::var& value) { return enumTable<E>().fromString(value.toString()); }
    static std::optional<E> tryFromVar(const juce::var& value)
    {
        return enumTable<E>().tryFromString(value.toString());
    }
};

template <int N>
struct ValueForm<Count<N>>
{
    static juce::var toVar(Count<N> value) { return value.get(); }
    /** A contract failure for a value outside 0..N: for the program's own trees. */
    static Count<N> fromVar(const juce::var& value) { return Count<N>(value); }
    static std::optional<Count<N>> tryFromVar(const juce::var& value) { return Count<N>::tryFrom(value); }
};

/** The numbers of a position, rotation or point in their text order. */
template <Vec3Like T>
std::array<float, 3> numbersOf(const T& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

template <QuaternionLike T>
std::array<float, 4> numbersOf(const T& q)
{
    return {static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
            static_cast<float>(q.z)};
}

template <PointLike T>
std::array<float, 2> numbersOf(const T& p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

template <typename T>
concept GeometryValue = Vec3Like<T> || QuaternionLike<T> || PointLike<T>;

template <GeometryValue T>
struct ValueForm<T>
{
    using Numbers = decltype(numbersOf(std::declval<const T&>()));

    static juce::var toVar(const T& v)
    {
        const auto numbers = numbersOf(v);
        return toNumbersText(numbers.data(), numbers.size());
    }
    static std::optional<T> tryFromVar(const juce::var& value)
    {
        Numbers numbers{};
        if (!fromNumbersText(value, numbers.data(), numbers.size()))
            return std::nullopt;
        return std::make_from_tuple<T>(numbers);
    }
    /** (0, 0, 0), the identity (1, 0, 0, 0) or (0, 0) when the text is unreadable. */
    static T fromVar(const juce::var& value) { return tryFromVar(value).value_or(unreadable()); }
    static bool canStore(const T& v)
    {
        const auto numbers = numbersOf(v);
        return std::all_of(numbers.begin(), numbers.end(), [](float n) { return std::isfinite(n); });
    }

private:
    static T unreadable()
    {
        Numbers numbers{};
        if constexpr (QuaternionLike<T>)
            numbers[0] = 1.0f;
        return std::make_from_tuple<T>(numbers);
    }
};

// clang-format off
template <typename T>
concept StoredValue = requires(const T& value, const juce::var& v) {
    { ValueForm<T>::toVar(value) } -> std::convertible_to<juce::var>;
    { ValueForm<T>::fromVar(v) } -> std::convertible_to<T>;
};

template <typename T>
concept CheckedStoredValue = StoredValue<T> && requires(const juce::var& v) {
    { ValueForm<T>::tryFromVar(v) } -> std::same_as<std::optional<T>>;
};
// clang-format on

/** The stored form of a value; defaults and setters write through it alike. */
template <StoredValue T>
juce::var toVar(const T& value)
{
    return ValueForm<T>::toVar(value);
}

inline juce::var toVar(const char* text)
{
    return juce::String::fromUTF8(text);
}

/** False for values that must not be stored (numbers that are not finite). */
template <StoredValue T>
bool canStore(const T& value)
{
    if constexpr (requires { ValueForm<T>::canStore(value); })
        return ValueForm<T>::canStore(value);
    else
        return true;
}

/** The value of a stored var; unreadable values give the form's default (enums throw). */
template <StoredValue T>
T fromVar(const juce::var& value)
{
    return ValueForm<T>::fromVar(value);
}

/** The value of a stored var, or empty when it cannot be read. */
template <CheckedStoredValue T>
std::optional<T> tryFromVar(const juce::var& value)
{
    return ValueForm<T>::tryFromVar(value);
}

/** The property of a tree, or the default when the tree lacks it or it cannot be read. */
template <StoredValue T>
T getPropertyAs(const juce::ValueTree& tree, const juce::Identifier& property, T defaultValue)
{
    if (!tree.hasProperty(property))
        return defaultValue;
    const auto& value = tree.getProperty(property);
    if constexpr (CheckedStoredValue<T>)
        return ValueForm<T>::tryFromVar(value).value_or(std::move(defaultValue));
    else
        return ValueForm<T>::fromVar(value);
}

} // namespace selvane::vt
