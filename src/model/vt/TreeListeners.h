#pragma once

// Listener adapters for code that follows a tree through its reader (Reader::addListener).
// A listener on a tree also hears changes of every tree below it.

#include <juce_data_structures/juce_data_structures.h>

namespace selvane::vt
{

/** Passes property changes and child additions, removals and moves on to five hooks, each of
    the child hooks followed by `changed`. All hooks do nothing by default. The nested Listener
    of a collection or item reader derives from it:
        class SourcesReader::Listener : public vt::TreeChangeListener {}; */
class TreeChangeListener : public juce::ValueTree::Listener
{
public:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged(juce::ValueTree& parent, int oldIndex, int newIndex) override;

    virtual void propertyChanged(juce::ValueTree& tree, const juce::Identifier& property);
    virtual void childAdded(juce::ValueTree& child);
    virtual void childRemoved(juce::ValueTree& child, int formerIndex);
    virtual void childOrderChanged(int oldIndex, int newIndex);
    /** After every child addition, removal or move. */
    virtual void changed();
};

/** Passes property changes on to one hook; other notifications are ignored. */
class PropertyChangeListener : public juce::ValueTree::Listener
{
public:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    virtual void propertyChanged(juce::ValueTree& tree, const juce::Identifier& property) = 0;
};

} // namespace selvane::vt
