/*
 * Runs both directions of traffic for one watched tree. Outgoing, a tree callback finds the path
 * of the changed node, encodes the change into a local stream and hands it to the observer before
 * returning. Incoming, applyChange either answers a request with a full copy or passes the bytes
 * on to be laid onto the same tree. Both directions share the process-wide sendingEnabled: the
 * senders test it first, and the decoder gets it by reference, so laying down a received full copy
 * is not echoed to the peer.
 */
#include "corelink/sync/ValueTreeSynchroniser.h"

namespace selvane
{

using namespace ValueTreeSynchronisation;

namespace
{
// A starting capacity, not a limit: the stream grows when a message, such as a full copy, needs
// more.
constexpr std::size_t initialMessageSize = 256;
}

ValueTreeSynchroniser::ValueTreeSynchroniser(Observer& observer_, std::uint8_t treeId_, juce::ValueTree root_)
    : observer(observer_)
    , treeId(treeId_)
    , root(std::move(root_))
{
    // JUCE keeps listeners per ValueTree handle, so this must be the member, which lives as long
    // as the registration, and not the moved-from parameter.
    root.addListener(this);
}

ValueTreeSynchroniser::~ValueTreeSynchroniser()
{
    root.removeListener(this);
}

std::optional<ChangeType> ValueTreeSynchroniser::applyChange(const juce::MemoryBlock& change,
                                                             juce::UndoManager* undoManager)
{
    return applyChange(change.getData(), change.getSize(), undoManager);
}

std::optional<ChangeType> ValueTreeSynchroniser::applyChange(const void* change, std::size_t size,
                                                             juce::UndoManager* undoManager)
{
    // The size is tested first because an empty message has no type byte to read. The request is
    // answered here because the answer needs the observer, which applyEncodedChange does not
    // receive.
    if (size > 0 &&
        *static_cast<const std::uint8_t*>(change) == static_cast<std::uint8_t>(ChangeType::requestFullSync))
    {
        sendFullSync();
        return std::nullopt;
    }
    // A handle of our own: a listener reacting to the change may destroy this synchroniser.
    auto target = root;
    return applyEncodedChange(change, size, target, sendingEnabled, undoManager);
}

void ValueTreeSynchroniser::sendFullSync()
{
    if (!sendingEnabled)
        return;
    juce::MemoryOutputStream message(initialMessageSize);
    Encoding::writeFullSync(message, treeId, root);
    deliver(message);
}

void ValueTreeSynchroniser::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (!sendingEnabled)
        return;
    // A change whose path cannot be built is dropped: sent with the empty path it would change
    // the peer's root instead.
    const auto path = Helpers::tryGetPath(root, tree);
    if (!path)
        return;
    juce::MemoryOutputStream message(initialMessageSize);
    // JUCE reports setting and removing a property through the same callback; whether the property
    // still exists tells them apart.
    if (tree.hasProperty(property))
        Encoding::writePropertyChanged(message, treeId, *path, property, tree.getProperty(property));
    else
        Encoding::writePropertyRemoved(message, treeId, *path, property);
    deliver(message);
}

void ValueTreeSynchroniser::valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child)
{
    if (!sendingEnabled)
        return;
    const auto path = Helpers::tryGetPath(root, parent);
    if (!path)
        return;
    juce::MemoryOutputStream message(initialMessageSize);
    // The callback comes after the insertion, so indexOf gives the final position: a child
    // appended to two others is sent with index 2.
    Encoding::writeChildAdded(message, treeId, *path, parent.indexOf(child), child);
    deliver(message);
}

void ValueTreeSynchroniser::valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child,
                                                  int formerIndex)
{
    if (!sendingEnabled)
        return;
    // The child is already detached, so a walk up from it would not reach the root; the path is
    // built from the parent and the former index instead.
    const auto path = Helpers::tryGetRemovedChildPath(root, parent, child, formerIndex);
    if (!path)
        return;
    juce::MemoryOutputStream message(initialMessageSize);
    Encoding::writeChildRemoved(message, treeId, *path);
    deliver(message);
}

void ValueTreeSynchroniser::valueTreeChildOrderChanged(juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (!sendingEnabled)
        return;
    const auto path = Helpers::tryGetPath(root, parent);
    if (!path)
        return;
    juce::MemoryOutputStream message(initialMessageSize);
    Encoding::writeChildMoved(message, treeId, *path, oldIndex, newIndex);
    deliver(message);
}

void ValueTreeSynchroniser::deliver(const juce::MemoryOutputStream& message)
{
    observer.stateChanged(*this, message.getData(), message.getDataSize());
}

} // namespace selvane
