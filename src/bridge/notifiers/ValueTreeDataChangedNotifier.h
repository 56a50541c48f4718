#pragma once

// A notifier bound to a tree: every property change, insertion and removal in that tree or
// below it is passed on with the type of the tree concerned (the changed tree, or the added or
// removed child), never with the data-set name. Reordering children, a new parent and a
// redirected handle pass nothing on. notify() without an argument passes on the data-set name;
// owners call it when the whole data set changes at once, as when a show opens or closes.
//
// The owner binds it (tree.addListener) and unbinds it; it never detaches itself.

#include "bridge/notifiers/DataChangedNotifier.h"

#include <juce_data_structures/juce_data_structures.h>

class ValueTreeDataChangedNotifier : public juce::ValueTree::Listener, public DataChangedNotifier
{
public:
    explicit ValueTreeDataChangedNotifier(juce::Identifier dataSetNameToUse)
        : dataSetName(std::move(dataSetNameToUse))
    {
    }

    using DataChangedNotifier::notify;
    void notify() { notify(dataSetName); }

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier&) override
    {
        notify(tree.getType());
    }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child) override { notify(child.getType()); }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree& child, int) override
    {
        notify(child.getType());
    }

    const juce::Identifier dataSetName;
};
