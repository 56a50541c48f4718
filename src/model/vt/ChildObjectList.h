#pragma once

// A list of objects that follows a collection tree: one entry per child of the followed type,
// matched by the identity of the child tree (never by an id it holds), each with the object
// made for it. A child added gets its entry at once, a child removed loses it (destroying its
// object), a child moved keeps it. Code that keeps live objects for the items of a collection
// (OSC modules, indexes, the page's bridges) holds one of these instead of a listener of its own.
//
//   ChildObjectList<Module> modules(collectionTree, types::CUSTOM_OSC_MODULE,
//                                   {.make = [](const juce::ValueTree& child) { ... }});
//
// Message thread only, like the trees.

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace selvane::vt
{

template <typename Object>
class ChildObjectList : private juce::ValueTree::Listener
{
public:
    struct Entry
    {
        juce::ValueTree tree;
        /** Null when `make` gave none. */
        std::unique_ptr<Object> object;
    };

    struct Hooks
    {
        /** The object of a child that joins the list; null leaves the child without one. */
        std::function<std::unique_ptr<Object>(const juce::ValueTree& child)> make;
        /** A property of a followed child itself (not of a tree below it) changed. */
        std::function<void(Entry& entry, const juce::Identifier& property)> propertyChanged = {};
        /** After the list followed an addition, a removal or a move. */
        std::function<void()> changed = {};
    };

    /** Makes the objects of the children already there, in child order, then follows the
        collection. */
    ChildObjectList(juce::ValueTree collectionToFollow, const juce::Identifier& childTypeToFollow,
                    Hooks hooksToUse)
        : collection(std::move(collectionToFollow))
        , childType(childTypeToFollow)
        , hooks(std::move(hooksToUse))
    {
        for (const auto& child : collection)
            if (child.hasType(childType))
                join(child);
        collection.addListener(this);
    }

    ~ChildObjectList() override { collection.removeListener(this); }

    ChildObjectList(const ChildObjectList&) = delete;
    ChildObjectList& operator=(const ChildObjectList&) = delete;

    /** The entries in the order their children joined: the collection's order when the list
        was made, then each addition at the end. */
    std::vector<Entry>& getEntries() { return entries; }
    const std::vector<Entry>& getEntries() const { return entries; }

    /** The entry of the child, or null when the child is not followed. */
    Entry* find(const juce::ValueTree& child)
    {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& entry) { return entry.tree == child; });
        return found == entries.end() ? nullptr : &*found;
    }

    const juce::ValueTree& getCollection() const { return collection; }

private:
    void join(const juce::ValueTree& child) { entries.push_back({child, hooks.make(child)}); }

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (!hooks.propertyChanged || tree.getParent() != collection)
            return;
        if (auto* entry = find(tree))
            hooks.propertyChanged(*entry, property);
    }

    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override
    {
        // Trees added further down belong to the objects' own business.
        if (parent != collection || !child.hasType(childType) || find(child) != nullptr)
            return;
        join(child);
        notifyChanged();
    }

    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int) override
    {
        if (parent != collection)
            return;
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& entry) { return entry.tree == child; });
        if (found == entries.end())
            return;
        entries.erase(found);
        notifyChanged();
    }

    void valueTreeChildOrderChanged(juce::ValueTree& parent, int, int) override
    {
        if (parent == collection)
            notifyChanged();
    }

    void notifyChanged()
    {
        if (hooks.changed)
            hooks.changed();
    }

    juce::ValueTree collection;
    const juce::Identifier& childType;
    Hooks hooks;
    std::vector<Entry> entries;
};

} // namespace selvane::vt
