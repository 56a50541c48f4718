/*
 * Checks the kind of an argument before converting it, because juce::var by itself would turn a
 * text into a number or a missing value into 0. The public readers that take an index fetch
 * through at(), which answers a bad index with null, and they hand back an empty optional when the
 * kind does not fit. What to log is left to the caller.
 */
#include "bridge/venue/PageArguments.h"

#include <cmath>
#include <limits>

namespace selvane::pageargs
{

namespace
{
const juce::var* at(const juce::Array<juce::var>& arguments, int index)
{
    return index >= 0 && index < arguments.size() ? &arguments.getReference(index) : nullptr;
}

std::optional<float> asNumber(const juce::var& value)
{
    if (!(value.isInt() || value.isInt64() || value.isDouble()))
        return std::nullopt;
    // The check comes after narrowing, so a finite double such as 1e39 is refused too: it lies
    // beyond the floats.
    const auto single = static_cast<float>(static_cast<double>(value));
    if (!std::isfinite(single))
        return std::nullopt;
    return single;
}
} // namespace

std::optional<float> number(const juce::Array<juce::var>& arguments, int index)
{
    const auto* value = at(arguments, index);
    return value != nullptr ? asNumber(*value) : std::nullopt;
}

std::optional<int> integer(const juce::Array<juce::var>& arguments, int index)
{
    const auto* value = at(arguments, index);
    if (value == nullptr || !(value->isInt() || value->isInt64() || value->isDouble()))
        return std::nullopt;
    const auto number = static_cast<double>(*value);
    // 3.0 passes and 3.5 does not; 2147483648 is whole but one past the largest int. The range is
    // tested before the cast, which would be undefined beyond it.
    if (!std::isfinite(number) || number != std::trunc(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

std::optional<juce::String> text(const juce::Array<juce::var>& arguments, int index)
{
    const auto* value = at(arguments, index);
    if (value == nullptr || !value->isString())
        return std::nullopt;
    return value->toString();
}

std::optional<bool> boolean(const juce::Array<juce::var>& arguments, int index)
{
    const auto* value = at(arguments, index);
    if (value == nullptr || !value->isBool())
        return std::nullopt;
    return static_cast<bool>(*value);
}

std::optional<juce::Uuid> uuid(const juce::Array<juce::var>& arguments, int index)
{
    if (const auto uuidText = text(arguments, index))
        return juce::Uuid(*uuidText);
    return std::nullopt;
}

std::optional<float> numberMember(const juce::var& object, const juce::Identifier& name)
{
    const auto* dynamic = object.getDynamicObject();
    // A value that is no object counts as one without the member and gives 0 as well.
    if (dynamic == nullptr || !dynamic->hasProperty(name))
        return 0.0f;
    return asNumber(dynamic->getProperty(name));
}

} // namespace selvane::pageargs
