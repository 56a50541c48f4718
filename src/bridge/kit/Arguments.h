#pragma once

// Reading a page's arguments by position. juce::var's operator[] on an array reads past its end,
// so handlers read through here.

#include <juce_core/juce_core.h>

namespace selvane::web
{

/** The argument at `index`; a void var when there is none (also for a negative index). */
const juce::var& argument(const juce::Array<juce::var>& arguments, int index);

} // namespace selvane::web
