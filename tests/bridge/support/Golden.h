#pragma once

// Documents compared with the texts checked in under tests/bridge/data.

#include "bridge/kit/Json.h"

#include <juce_core/juce_core.h>

namespace selvane::test
{

/** The fixture's text without its final line break. */
inline juce::String goldenText(const juce::String& name)
{
    return juce::File(SELVANE_TEST_DATA_DIR).getChildFile(name).loadFileAsString().trimEnd();
}

} // namespace selvane::test
