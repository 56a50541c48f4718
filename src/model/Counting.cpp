/*
 * Converts a loosely typed var to a number in two ways. The lenient one always gives an int, using
 * 0 where nothing can be read and the nearest limit where the value is too big. The strict one
 * gives empty for what is not a whole number, and holds huge values one step outside the int
 * range, so that a later range check still refuses them.
 */
#include "model/Counting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace selvane::counting
{

namespace
{
// Held as long long so that intMin - 1 and intMax + 1 can be formed without overflow.
constexpr auto intMin = static_cast<long long>(std::numeric_limits<int>::min());
constexpr auto intMax = static_cast<long long>(std::numeric_limits<int>::max());

int saturate(long long value)
{
    return static_cast<int>(std::clamp(value, intMin, intMax));
}

int saturate(double value)
{
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(intMin))
        return std::numeric_limits<int>::min();
    if (value >= static_cast<double>(intMax))
        return std::numeric_limits<int>::max();
    // Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(value);
}

/** Reads an optional "-" and the decimal digits that follow it, after leading white space, as
    JUCE's text-to-int conversion does, with a saturating accumulator. */
long long leadingInteger(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    long long value = 0;
    // Stops at the first other character, so "12abc" gives 12 and "abc" gives 0. The cap of
    // 2147483648 keeps the next multiplication by ten in range and still lets "-2147483648" come
    // out exactly.
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        value = std::min(value * 10 + (c - '0'), intMax + 1);
    return negative ? -value : value;
}

std::optional<long long> wholeText(const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    // Refuses an empty text and a lone sign, although a void var counts as 0.
    if (p.isEmpty())
        return std::nullopt;
    long long value = 0;
    for (; !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min(value * 10 + (c - '0'), intMax + 1);
    }
    return negative ? -value : value;
}
} // namespace

int toIntSaturated(const juce::var& value)
{
    if (value.isInt())
        return static_cast<int>(value);
    if (value.isInt64())
        return saturate(static_cast<long long>(static_cast<juce::int64>(value)));
    if (value.isDouble())
        return saturate(static_cast<double>(value));
    if (value.isString())
        return saturate(leadingInteger(value.toString()));
    if (value.isBool())
        return static_cast<bool>(value) ? 1 : 0;
    return 0;
}

std::optional<long long> toWholeNumber(const juce::var& value)
{
    if (value.isVoid())
        return 0;
    if (value.isInt())
        return static_cast<int>(value);
    if (value.isInt64())
        return std::clamp(static_cast<long long>(static_cast<juce::int64>(value)), intMin - 1, intMax + 1);
    if (value.isDouble())
    {
        const auto d = static_cast<double>(value);
        if (!std::isfinite(d) || d != std::trunc(d))
            return std::nullopt;
        // Clamped before the cast, since converting a double beyond long long is undefined; 1e300
        // becomes 2147483648.
        return static_cast<long long>(
            std::clamp(d, static_cast<double>(intMin - 1), static_cast<double>(intMax + 1)));
    }
    if (value.isString())
        return wholeText(value.toString());
    return std::nullopt;
}

} // namespace selvane::counting
