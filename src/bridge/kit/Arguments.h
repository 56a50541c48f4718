#pragma once

// Reading a page's arguments by position. juce::var's operator[] on an array reads past its end,
// so handlers read through here. The page's arguments are outside input: the typed readers give
// nothing for a value of another kind, and handlers then change nothing.

#include <juce_core/juce_core.h>

#include <optional>

namespace selvane::web
{

/** The argument at `index`; a void var when there is none (also for a negative index). */
const juce::var& argument(const juce::Array<juce::var>& arguments, int index);

/** A number as an int, a fraction cut toward zero (2.9 gives 2); nothing for a number outside
    the int range and for anything but a number. */
std::optional<int> intArgument(const juce::Array<juce::var>& arguments, int index);
/** A number narrowed to a 32-bit float; nothing when the float is not finite or the value is no
    number. */
std::optional<float> floatArgument(const juce::Array<juce::var>& arguments, int index);
/** true or false; a whole number counts as true unless it is 0. */
std::optional<bool> boolArgument(const juce::Array<juce::var>& arguments, int index);
/** A string only. */
std::optional<juce::String> textArgument(const juce::Array<juce::var>& arguments, int index);

} // namespace selvane::web
