#pragma once

// Reading the page's arguments strictly, for the loudspeaker and system functions: an argument
// that is missing or of another kind than the function takes gives nothing, and the call then
// changes nothing.

#include <juce_core/juce_core.h>

#include <optional>

namespace selvane::pageargs
{

/** A number (int or double) that is finite in single precision. */
std::optional<float> number(const juce::Array<juce::var>& arguments, int index);
/** A whole number within the range of int. */
std::optional<int> integer(const juce::Array<juce::var>& arguments, int index);
/** A text. */
std::optional<juce::String> text(const juce::Array<juce::var>& arguments, int index);
/** A boolean. */
std::optional<bool> boolean(const juce::Array<juce::var>& arguments, int index);
/** A text read as a uuid the way juce::Uuid reads text: hexadecimal digits in order, other
    characters skipped, so the dashed and the upper-case forms name the same uuid. */
std::optional<juce::Uuid> uuid(const juce::Array<juce::var>& arguments, int index);

/** A member of an object read as a number; 0 when the member is missing, empty when it holds
    anything but a number finite in single precision. */
std::optional<float> numberMember(const juce::var& object, const juce::Identifier& name);

} // namespace selvane::pageargs
