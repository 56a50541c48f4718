#pragma once

// Finding a collection tree under its parent by its "id". A parent holds at most one collection
// of an id; a missing collection or one of the wrong kind is a fault of the program's own trees
// (contract failure), because every parent gets its collections when its defaults are built.

#include <juce_data_structures/juce_data_structures.h>

namespace selvane::vt
{

/** The first child of the parent whose "id" is the id; it must exist and be of the type. */
juce::ValueTree findCollection(const juce::ValueTree& parent, const juce::Identifier& type,
                               const juce::String& id);

juce::ValueTree findIndexedCollection(const juce::ValueTree& parent, const juce::String& id);
juce::ValueTree findUuidCollection(const juce::ValueTree& parent, const juce::String& id);

} // namespace selvane::vt
