/*
 * Narrows JUCE's tree callbacks to hooks that a listener overrides as needed; property changes do
 * not reach changed.
 */
#include "model/vt/TreeListeners.h"

namespace selvane::vt
{

void TreeChangeListener::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    propertyChanged(tree, property);
}

void TreeChangeListener::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child)
{
    // The specific hook runs first, so changed sees whatever state childAdded has updated.
    childAdded(child);
    changed();
}

void TreeChangeListener::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree& child, int formerIndex)
{
    // The child is already detached here, so only formerIndex tells where it was.
    childRemoved(child, formerIndex);
    changed();
}

void TreeChangeListener::valueTreeChildOrderChanged(juce::ValueTree&, int oldIndex, int newIndex)
{
    // Both indices count within the parent whose children moved, which can lie below the listened
    // tree.
    childOrderChanged(oldIndex, newIndex);
    changed();
}

void TreeChangeListener::propertyChanged(juce::ValueTree&, const juce::Identifier&) {}
void TreeChangeListener::childAdded(juce::ValueTree&) {}
void TreeChangeListener::childRemoved(juce::ValueTree&, int) {}
void TreeChangeListener::childOrderChanged(int, int) {}
void TreeChangeListener::changed() {}

void PropertyChangeListener::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    propertyChanged(tree, property);
}

} // namespace selvane::vt
