#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace selvane::vt
{

/** A place in a ValueTree named by the tree types on the way down, each optionally narrowed by
    "#" and the tree's "id", optionally ending in "/@" and a property name:
    "/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS", "/INPUT_CHANNEL/@solo".
    A malformed text is a fault in the program (a contract check). */
class ValueTreePath
{
public:
    explicit ValueTreePath(const juce::String& pathString);

    /** Finds the place from `root`, which must match the first element; only the first matching
        child is followed at each step. `result` is set only on success. */
    bool resolve(juce::ValueTree root, juce::ValueTree& result) const;

    /** The normalised text: trimmed elements, no empty steps. */
    juce::String toString() const;

    /** Whether `tree` sits exactly at this path below `root` (the same tree object); the
        property is ignored. */
    bool matchesFromEnd(juce::ValueTree root, juce::ValueTree tree) const;

    /** Removes the path's property from every matching tree below `tree`; the first element is
        tested against the children of `tree`. */
    void removeProperty(juce::ValueTree tree) const;

    const juce::StringArray& getElements() const { return elements; }
    bool hasPropertyName() const { return hasProperty; }
    const juce::String& getPropertyName() const { return mPropertyName; }

private:
    void removePropertyBelow(juce::ValueTree tree, int elementIndex) const;

    juce::StringArray elements;
    bool hasProperty = false;
    juce::String mPropertyName;
};

/** One step's test: the tree's type, and its "id" (as text) when the element has "#" and an id. */
bool treeMatchesPathElement(juce::ValueTree tree, const juce::String& element);

/** Removes, below `root`, every subtree that one of the element-only `paths` matches from the
    end; the root itself stays. */
void removeMatchingSubtrees(juce::ValueTree root, const std::vector<ValueTreePath>& paths);

/** A deep copy of `source` without the excluded properties and subtrees; `source` is unchanged. */
juce::ValueTree copyTreeExcluding(juce::ValueTree source, const std::vector<ValueTreePath>& excluded);

} // namespace selvane::vt
