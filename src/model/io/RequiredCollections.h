#pragma once

// The readers look up some collections inside items without asking whether they are there (a
// missing one is a contract failure when it is read). Items of these types can arrive whole
// from a stored or received tree and be appended to the live model by applyTree, so such a
// tree is checked before it is laid on:
//
//   INPUT_CHANNEL, OUTPUT_CHANNEL   EQ with INDEXED_COLLECTION "EQ_BANDS"
//   OUTPUT_CHANNEL                  UUID_COLLECTION "DIRECT_INPUTS"
//   VENUELAYER                      INDEXED_COLLECTION "POINTS"
//   CUSTOM_OSC_MODULE               UUID_COLLECTION "CUSTOM_OSC_MODULE_TRANSLATIONS"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace selvane::vt::io
{

/** The first node of `stored` (itself included) that lacks a collection its reader requires,
    described; empty when there is none. Walks without recursion. */
std::optional<juce::String> findMissingCollection(const juce::ValueTree& stored);

/** Whether `node` is a collection that its item's reader requires, or the node that holds such
    a collection (an item's EQ): taking it away, or changing a collection's "id", would leave the
    item without it. */
bool isRequiredPart(const juce::ValueTree& node);

} // namespace selvane::vt::io
