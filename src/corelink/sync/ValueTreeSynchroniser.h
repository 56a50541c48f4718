#pragma once

// Watches one tree and turns every change anywhere below it into a message for the peer (see
// ValueTreeSynchronisation.h), tagged with the tree's one-byte id; applies the peer's messages to
// the same tree. Message thread only.

#include "corelink/sync/ValueTreeSynchronisation.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace selvane
{

class ValueTreeSynchroniser : public juce::ValueTree::Listener
{
public:
    /** Receives every message the synchroniser makes. */
    class Observer
    {
    public:
        /** One encoded message, tree id first; the bytes are valid only during the call. */
        virtual void stateChanged(ValueTreeSynchroniser& source, const void* data, std::size_t size) = 0;
        virtual ~Observer() = default;
    };

    /** Starts watching `root` at once. */
    ValueTreeSynchroniser(Observer& observer, std::uint8_t treeId, juce::ValueTree root);
    ~ValueTreeSynchroniser() override;
    ValueTreeSynchroniser(const ValueTreeSynchroniser&) = delete;
    ValueTreeSynchroniser& operator=(const ValueTreeSynchroniser&) = delete;

    /** Applies a received message without its tree id. A requestFullSync is answered with
        sendFullSync and gives nothing; anything else goes to applyEncodedChange. The synchroniser
        may be destroyed by a tree listener during the call. */
    std::optional<ValueTreeSynchronisation::ChangeType> applyChange(const juce::MemoryBlock& change,
                                                                    juce::UndoManager* undoManager);
    std::optional<ValueTreeSynchronisation::ChangeType> applyChange(const void* change, std::size_t size,
                                                                    juce::UndoManager* undoManager);

    /** Hands the observer a fullSync of the whole tree (when sending is enabled). */
    void sendFullSync();

private:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged(juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void deliver(const juce::MemoryOutputStream& message);

    Observer& observer;
    const std::uint8_t treeId;
    juce::ValueTree root;
};

} // namespace selvane
