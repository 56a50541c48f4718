#include "bridge/kit/Arguments.h"

#include <cmath>
#include <limits>

namespace selvane::web
{
namespace
{

bool isNumber(const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

} // namespace

const juce::var& argument(const juce::Array<juce::var>& arguments, int index)
{
    static const juce::var none;
    return juce::isPositiveAndBelow(index, arguments.size()) ? arguments.getReference(index) : none;
}

std::optional<int> intArgument(const juce::Array<juce::var>& arguments, int index)
{
    const auto& value = argument(arguments, index);
    if (!isNumber(value))
        return std::nullopt;
    const auto number = std::trunc(static_cast<double>(value));
    if (!std::isfinite(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

std::optional<float> floatArgument(const juce::Array<juce::var>& arguments, int index)
{
    const auto& value = argument(arguments, index);
    if (!isNumber(value))
        return std::nullopt;
    const auto number = static_cast<float>(static_cast<double>(value));
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<bool> boolArgument(const juce::Array<juce::var>& arguments, int index)
{
    const auto& value = argument(arguments, index);
    if (value.isBool() || value.isInt() || value.isInt64())
        return static_cast<bool>(value);
    return std::nullopt;
}

std::optional<juce::String> textArgument(const juce::Array<juce::var>& arguments, int index)
{
    const auto& value = argument(arguments, index);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace selvane::web
