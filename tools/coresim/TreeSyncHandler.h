#pragma once

// The simulated Core's side of the tree synchronisation (message group 1). It holds the Core's
// copies of the synchronised trees, sends every client a full copy of each after its handshake,
// applies what a client sends without echoing it back to that client (other clients are told, as
// a Core keeps all its clients in step), answers a client's request for a full copy, and sends
// every change made to its trees on the message thread (injected changes) to all clients.

#include "coresim/CoreSimulator.h"
#include "coresim/TreeSyncTrees.h"

#include "corelink/sync/ValueTreeSynchroniser.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace selvane::coresim
{

/** A group-1 payload for the tree under `treeId`: a full copy of a CHANNELS tree whose child
    count claims 0x7FFFFFFF children that the message cannot hold. */
juce::MemoryBlock craftedTreeCountChange(std::uint8_t treeId);

class TreeSyncHandler : public CoreSimulator::MessageGroupHandler, private ValueTreeSynchroniser::Observer
{
public:
    struct Settings
    {
        bool sendFullCopiesAfterHandshake = true;
    };

    /** Serves group 1 of `simulator` with `trees` until destroyed. */
    TreeSyncHandler(CoreSimulator& simulator, SimulatedTrees trees, Settings settings);
    /** The simulated Core's default trees. */
    explicit TreeSyncHandler(CoreSimulator& simulator);
    ~TreeSyncHandler() override;
    TreeSyncHandler(const TreeSyncHandler&) = delete;
    TreeSyncHandler& operator=(const TreeSyncHandler&) = delete;

    /** Holds `tree` under `treeId`, replacing the tree held there (which keeps its place in the
        order of full copies). */
    void addTree(std::uint8_t treeId, juce::ValueTree tree);
    void removeTree(std::uint8_t treeId);
    /** The tree under the id (change it to inject changes), or an invalid tree. */
    juce::ValueTree getTree(std::uint8_t treeId) const;
    std::vector<std::uint8_t> getTreeIds() const;

    /** Sends one client a full copy of one tree, or of every tree in order. */
    bool sendFullCopy(SimulatedClient& client, std::uint8_t treeId);
    void sendFullCopies(SimulatedClient& client);
    /** Asks a client for its full copy of a tree. */
    bool requestFullCopy(SimulatedClient& client, std::uint8_t treeId);

    /** Changes from clients applied to the trees, and those refused (unknown tree, malformed,
        nowhere to apply). */
    int getNumChangesApplied() const { return changesApplied; }
    int getNumChangesRefused() const { return changesRefused; }
    std::optional<ValueTreeSynchronisation::ChangeType> getLastAppliedChange() const { return lastApplied; }

    // CoreSimulator::MessageGroupHandler
    void messageReceived(SimulatedClient& client, std::uint32_t group, Payload payload) override;
    void handshakeCompleted(SimulatedClient& client) override;

private:
    struct HeldTree
    {
        std::uint8_t id;
        juce::ValueTree tree;
        std::unique_ptr<ValueTreeSynchroniser> synchroniser;
    };

    // ValueTreeSynchroniser::Observer: a change of one of the trees, for every client but the
    // one it came from.
    void stateChanged(ValueTreeSynchroniser& source, const void* data, std::size_t size) override;

    std::unique_ptr<ValueTreeSynchroniser> makeSynchroniser(std::uint8_t treeId, juce::ValueTree tree);
    HeldTree* find(std::uint8_t treeId);
    const HeldTree* find(std::uint8_t treeId) const;
    void sendToOthers(const SimulatedClient* except, const void* data, std::size_t size);

    CoreSimulator& simulator;
    const Settings settings;
    std::vector<HeldTree> trees;
    const SimulatedClient* applyingFrom = nullptr;
    bool applying = false;
    int changesApplied = 0;
    int changesRefused = 0;
    std::optional<ValueTreeSynchronisation::ChangeType> lastApplied;
};

} // namespace selvane::coresim
