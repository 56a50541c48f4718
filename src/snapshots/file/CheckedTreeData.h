#pragma once

// Snapshot data is a ValueTree in JUCE's binary form (ValueTree::writeToStream) from a file.
// JUCE's readFromStream trusts the data: it reserves whatever a count claims, reads past the end
// as zeros and recurses as deep as the data nests. So the bytes are walked once here first:
// every count and length is checked against the bytes that remain, nesting is capped, texts
// must be UTF-8 and names non-empty, value markers must be known and their lengths exact,
// numbers must be finite, and nothing may follow the tree. Only bytes that pass are handed to
// JUCE.

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <optional>

namespace selvane::snapshots
{

/** Trees nested in trees, and arrays in arrays, up to this many levels. */
inline constexpr int maxTreeDataDepth = 64;

/** Empty when the bytes hold exactly one tree in the writeToStream form that passes the checks
    above; otherwise what is wrong, with the byte offset where it was found. */
std::optional<juce::String> findTreeDataFault(const void* data, std::size_t size,
                                              int maxDepth = maxTreeDataDepth);

/** The tree the bytes hold, read by JUCE once they have passed findTreeDataFault; an invalid
    tree, with `fault` set, when they have not. */
juce::ValueTree readCheckedTree(const juce::MemoryBlock& data, juce::String& fault);

} // namespace selvane::snapshots
