#pragma once

// Checked channel and speaker counts, 1-based numbers and 0-based indexes. Each type carries its
// limit N and refuses an out-of-range value at construction with a contract failure: use the
// constructors for the program's own values only. Values from outside (show files, the Core,
// OSC, the page) go through tryFrom, which answers empty instead.
//
//   Count<N>   0 .. N      how many of something
//   Number<N>  1 .. N      a channel or item number as users see it
//   Index<N>   0 .. N - 1  a position in a collection

#include "common/contracts/Contracts.h"

#include <juce_core/juce_core.h>

#include <compare>
#include <optional>

namespace selvane
{

namespace counting
{
template <int N>
struct Limit
{
    static constexpr int max = N;
};

/** The int of a var as JUCE converts it (void and non-numbers give 0), except that values
    beyond the range of int saturate instead of wrapping or overflowing. */
int toIntSaturated(const juce::var& value);

/** The whole number a var holds, or empty. A void var (a missing property) is 0; ints, whole
    finite doubles and texts made only of an optional sign and decimal digits are accepted;
    anything else (fractions, non-finite numbers, bools, other texts, objects) is refused. */
std::optional<long long> toWholeNumber(const juce::var& value);
} // namespace counting

template <int N>
class Count
{
    using I = counting::Limit<N>;

public:
    static_assert(N > 0);

    explicit Count(int count)
        : mValue(count)
    {
        Expects(0 <= count);
        Expects(count <= I::max);
    }

    /** Converts the var as JUCE does (void or non-numeric gives 0), then checks. */
    explicit Count(const juce::var& value)
        : Count(counting::toIntSaturated(value))
    {
    }

    /** A count holding N. */
    static const Count max;

    static std::optional<Count> tryFrom(long long value)
    {
        if (value < 0 || value > N)
            return std::nullopt;
        return Count(static_cast<int>(value));
    }

    static std::optional<Count> tryFrom(const juce::var& value)
    {
        if (const auto whole = counting::toWholeNumber(value))
            return tryFrom(*whole);
        return std::nullopt;
    }

    int get() const { return mValue; }

    friend bool operator==(Count, Count) = default;
    friend auto operator<=>(Count, Count) = default;

private:
    int mValue;
};

template <int N>
inline const Count<N> Count<N>::max{N};

template <int N>
class Index
{
    using I = counting::Limit<N>;

public:
    static_assert(N > 0);

    explicit Index(int index)
        : mValue(index)
    {
        Expects(0 <= index);
        Expects(index < I::max);
    }

    static std::optional<Index> tryFrom(long long value)
    {
        if (value < 0 || value >= N)
            return std::nullopt;
        return Index(static_cast<int>(value));
    }

    static std::optional<Index> tryFrom(const juce::var& value)
    {
        if (const auto whole = counting::toWholeNumber(value))
            return tryFrom(*whole);
        return std::nullopt;
    }

    int get() const { return mValue; }

    friend bool operator==(Index, Index) = default;
    friend auto operator<=>(Index, Index) = default;

private:
    int mValue;
};

template <int N>
class Number
{
    using I = counting::Limit<N>;

public:
    static_assert(N > 0);

    explicit Number(int number)
        : mValue(number)
    {
        Expects(0 < number);
        Expects(number <= I::max);
    }

    explicit Number(const juce::var& value)
        : Number(counting::toIntSaturated(value))
    {
    }

    /** Empty unless 1 <= value <= N: the conversion for numbers that come from outside. */
    static std::optional<Number> tryFrom(long long value)
    {
        if (value < 1 || value > N)
            return std::nullopt;
        return Number(static_cast<int>(value));
    }

    static std::optional<Number> tryFrom(const juce::var& value)
    {
        if (const auto whole = counting::toWholeNumber(value))
            return tryFrom(*whole);
        return std::nullopt;
    }

    int get() const { return mValue; }

    /** The 0-based index of this number (number - 1), checked. */
    Index<N> toIndex() const { return Index<N>(mValue - 1); }

    /** Adds 1 without a test, so that a loop `for (Number n{1}; n <= count; ++n)` ends. */
    Number& operator++()
    {
        ++mValue;
        return *this;
    }

    friend bool operator==(Number, Number) = default;
    friend auto operator<=>(Number, Number) = default;

private:
    int mValue;
};

/** True when the number lies within the count (number <= count). */
template <int N, int M>
bool operator<=(Number<N> number, Count<M> count)
{
    return number.get() <= count.get();
}

} // namespace selvane
