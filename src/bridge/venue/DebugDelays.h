#pragma once

// The delay from one chosen source to every loudspeaker, taken from the delay matrix that a Core
// keeps in its DEBUG tree ("delayMatrixDebugData", a JSON text).

#include <juce_core/juce_core.h>

#include <unordered_map>

namespace selvane
{

/** Output uuid text to delay in milliseconds. */
using DebugDelays = std::unordered_map<juce::String, float>;

/** The row of `sourceUuid` (compared as text, exactly) of the matrix text: for each output of
    "outputUuids" that the row covers, its delay. Anything defective (no text, no JSON object,
    members missing or of another kind, the source not listed, the row missing) gives no
    delays; output entries that are not texts and delays that are not finite numbers are
    skipped. A later duplicate of an output overwrites an earlier one. */
DebugDelays readDebugDelays(const juce::var& matrixText, const juce::String& sourceUuid);

} // namespace selvane
