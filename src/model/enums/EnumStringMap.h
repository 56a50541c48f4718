#pragma once

// A two-way table between the values of a scoped enumeration and the texts that the show trees
// store and the page shows. Texts compare exactly and case-sensitively.
//
// Every enumeration stored in a tree has one table, declared by specialising EnumTable:
//
//   template <>
//   struct EnumTable<MyKind>
//   {
//       static inline const EnumStringMap<MyKind> map{{MyKind::a, "a"}, {MyKind::b, "b"}};
//   };
//
// after which vt::toVar and the typed readers convert MyKind through it.

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace selvane
{

template <typename E>
class EnumStringMap
{
public:
    static_assert(std::is_enum_v<E>);

    EnumStringMap(std::initializer_list<std::pair<E, const char*>> entries)
    {
        for (const auto& [value, text] : entries)
        {
            const auto string = juce::String::fromUTF8(text);
            mToString.emplace(value, string);
            mFromString.emplace(string, value);
        }
    }

    /** The text of a value; throws std::out_of_range for a value outside the table. Meant
        for values of the enumeration, which are always in their table. */
    juce::String toString(E value) const
    {
        if (const auto text = tryToString(value))
            return *text;
        throw std::out_of_range(missingKey);
    }

    /** The value of a text; throws std::out_of_range for a text outside the table. Text from
        outside (files, the Core, the page) goes through tryFromString instead. */
    E fromString(const juce::String& text) const
    {
        if (const auto value = tryFromString(text))
            return *value;
        throw std::out_of_range(missingKey);
    }

    std::optional<juce::String> tryToString(E value) const
    {
        if (const auto it = mToString.find(value); it != mToString.end())
            return it->second;
        return std::nullopt;
    }

    std::optional<E> tryFromString(const juce::String& text) const
    {
        if (const auto it = mFromString.find(text); it != mFromString.end())
            return it->second;
        return std::nullopt;
    }

    std::size_t size() const { return mToString.size(); }

private:
    static constexpr const char* missingKey = "invalid unordered_map<K, T> key";

    std::unordered_map<E, juce::String> mToString;
    std::unordered_map<juce::String, E> mFromString;
};

/** The table of an enumeration; specialise it beside the enumeration (see above). */
template <typename E>
struct EnumTable;

// clang-format off
template <typename E>
concept TableEnum =
    std::is_enum_v<E>
    && requires { { EnumTable<E>::map } -> std::convertible_to<const EnumStringMap<E>&>; };
// clang-format on

template <TableEnum E>
const EnumStringMap<E>& enumTable()
{
    return EnumTable<E>::map;
}

} // namespace selvane
