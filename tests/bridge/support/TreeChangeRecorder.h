/*
 * Listens to one tree for the recorder's whole lifetime and appends a line to a public list from
 * each callback, in the order the callbacks arrive. A test makes the recorder, changes the tree,
 * then compares or clears the list.
 */
#pragma once

// Writes down every change of a tree and the trees below it, one line each:
// "EQ_BAND gain_dB=4.5", "+DIRECT_INPUT", "-INPUT_CHANNEL".

#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <vector>

namespace selvane::test
{

class TreeChangeRecorder : private juce::ValueTree::Listener
{
public:
    explicit TreeChangeRecorder(juce::ValueTree treeToWatch)
        : tree(std::move(treeToWatch))
    {
        tree.addListener(this);
    }
    ~TreeChangeRecorder() override { tree.removeListener(this); }

    TreeChangeRecorder(const TreeChangeRecorder&) = delete;
    TreeChangeRecorder& operator=(const TreeChangeRecorder&) = delete;

    std::vector<std::string> changes;

private:
    // The value is read after the change, so a removed property leaves a line that ends in "=".
    void valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& property) override
    {
        changes.push_back((changed.getType().toString() + " " + property.toString() + "=" +
                           changed.getProperty(property).toString())
                              .toStdString());
    }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child) override
    {
        changes.push_back("+" + child.getType().toString().toStdString());
    }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree& child, int) override
    {
        changes.push_back("-" + child.getType().toString().toStdString());
    }

    // JUCE ties a listener to this ValueTree object, not to the shared data, so the member must
    // live as long as the listening.
    juce::ValueTree tree;
};

} // namespace selvane::test
