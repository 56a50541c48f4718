/*
 * Looks up an argument by position; the static void var gives a miss something lasting to refer
 * to.
 */
#include "bridge/kit/Arguments.h"

namespace selvane::web
{

const juce::var& argument(const juce::Array<juce::var>& arguments, int index)
{
    static const juce::var none;
    return juce::isPositiveAndBelow(index, arguments.size()) ? arguments.getReference(index) : none;
}

} // namespace selvane::web
