/*
 * Holds the simulator's value trees by id and passes changes between them and the clients. A
 * change from a client is applied to the held tree; the synchroniser watching that tree reports it
 * through `stateChanged`, and it goes out to the other clients. A change made by the simulator
 * itself takes the same path but leaves no client out. `applying` and `applyingFrom` tell the two
 * cases apart, so they are set around the application of a client's change.
 */
#include "coresim/TreeSyncHandler.h"

#include "common/log/Log.h"
#include "model/vocabulary/Vocabulary.h"

#include <utility>

namespace selvane::coresim
{

using namespace v2::CoreConnection;
using ValueTreeSynchronisation::ChangeType;

namespace
{
const auto treeSyncGroup = toUint(MessageGroup::treeSync);
}

juce::MemoryBlock craftedTreeCountChange(std::uint8_t treeId)
{
    juce::MemoryOutputStream out;
    out.writeByte(static_cast<char>(treeId));
    out.writeByte(static_cast<char>(ChangeType::fullSync));
    out.writeString(vt::types::CHANNELS.toString());
    out.writeCompressedInt(0);          // no properties
    out.writeCompressedInt(0x7FFFFFFF); // children, and nothing follows
    return out.getMemoryBlock();
}

TreeSyncHandler::TreeSyncHandler(CoreSimulator& simulator_, SimulatedTrees initialTrees, Settings settings_)
    : simulator(simulator_)
    , settings(settings_)
{
    for (auto& [id, tree] : initialTrees)
        addTree(id, std::move(tree));
    // Registered last, when the trees are in place, so that the first callback finds them.
    simulator.setHandler(treeSyncGroup, this);
}

TreeSyncHandler::TreeSyncHandler(CoreSimulator& simulator_)
    : TreeSyncHandler(simulator_, createSimulatedCoreTrees(), Settings{})
{
}

TreeSyncHandler::~TreeSyncHandler()
{
    simulator.removeHandler(this);
}

void TreeSyncHandler::addTree(std::uint8_t treeId, juce::ValueTree tree)
{
    if (auto* held = find(treeId))
    {
        // The old synchroniser goes before its tree is replaced, and a new one watches the new
        // tree. Replacing the entry in place keeps ids unique and leaves the sending order
        // unchanged.
        held->synchroniser.reset();
        held->tree = tree;
        held->synchroniser = makeSynchroniser(treeId, tree);
        return;
    }
    trees.push_back({treeId, tree, makeSynchroniser(treeId, tree)});
}

std::unique_ptr<ValueTreeSynchroniser> TreeSyncHandler::makeSynchroniser(std::uint8_t treeId,
                                                                         juce::ValueTree tree)
{
    ValueTreeSynchroniser::Observer& observer = *this;
    return std::make_unique<ValueTreeSynchroniser>(observer, treeId, std::move(tree));
}

void TreeSyncHandler::removeTree(std::uint8_t treeId)
{
    std::erase_if(trees, [treeId](const HeldTree& held) { return held.id == treeId; });
}

// A ValueTree refers to shared data, so edits through the returned tree change the held one and
// are seen by its synchroniser. An unknown id gives an invalid tree, which callers can test for.
juce::ValueTree TreeSyncHandler::getTree(std::uint8_t treeId) const
{
    const auto* held = find(treeId);
    return held != nullptr ? held->tree : juce::ValueTree();
}

std::vector<std::uint8_t> TreeSyncHandler::getTreeIds() const
{
    std::vector<std::uint8_t> ids;
    for (const auto& held : trees)
        ids.push_back(held.id);
    return ids;
}

// The pointer lasts only until a tree is added or removed, because the vector may move its
// elements.
TreeSyncHandler::HeldTree* TreeSyncHandler::find(std::uint8_t treeId)
{
    for (auto& held : trees)
        if (held.id == treeId)
            return &held;
    return nullptr;
}

const TreeSyncHandler::HeldTree* TreeSyncHandler::find(std::uint8_t treeId) const
{
    return const_cast<TreeSyncHandler*>(this)->find(treeId);
}

bool TreeSyncHandler::sendFullCopy(SimulatedClient& client, std::uint8_t treeId)
{
    const auto* held = find(treeId);
    return held != nullptr && client.sendMessage(treeSyncGroup, ValueTreeSynchronisation::Encoding::fullSync(
                                                                    treeId, held->tree));
}

void TreeSyncHandler::sendFullCopies(SimulatedClient& client)
{
    // The ids come from the list itself, so a false result means that the message was not sent.
    // The remaining trees are then not tried.
    for (const auto& held : trees)
        if (!sendFullCopy(client, held.id))
            return;
}

bool TreeSyncHandler::requestFullCopy(SimulatedClient& client, std::uint8_t treeId)
{
    return client.sendMessage(treeSyncGroup, ValueTreeSynchronisation::Encoding::requestFullSync(treeId));
}

void TreeSyncHandler::handshakeCompleted(SimulatedClient& client)
{
    if (settings.sendFullCopiesAfterHandshake)
        sendFullCopies(client);
}

void TreeSyncHandler::messageReceived(SimulatedClient& client, std::uint32_t group, Payload payload)
{
    if (group != treeSyncGroup)
        return;

    // Byte 0 is the tree id and the rest is the change: {2, 5, ...} goes to tree 2 with a change
    // that starts at 5. An empty payload counts as tree 0 with an empty change, so nothing is read
    // past its end.
    const std::uint8_t treeId = payload.empty() ? 0 : payload[0];
    auto* held = find(treeId);
    if (held == nullptr)
    {
        LOG_WARNING("Core simulator: change for unknown tree {} from {}", treeId, client.getPeerName());
        ++changesRefused;
        return;
    }
    const auto change = payload.subspan(payload.empty() ? 0 : 1);

    if (!change.empty() && change[0] == static_cast<std::uint8_t>(ChangeType::requestFullSync))
    {
        sendFullCopy(client, treeId);
        return;
    }

    // What the change does to the tree goes on to the other clients, never back to the sender.
    const auto* previousSource = std::exchange(applyingFrom, &client);
    // Both old values are put back afterwards instead of being cleared, so a nested call leaves
    // the outer one's state intact.
    const bool wasApplying = std::exchange(applying, true);
    auto tree = held->tree;
    const auto applied = ValueTreeSynchronisation::applyEncodedChange(
        change.data(), change.size(), tree, ValueTreeSynchronisation::sendingEnabled, nullptr);
    applying = wasApplying;
    applyingFrom = previousSource;

    if (!applied)
    {
        ++changesRefused;
        return;
    }
    ++changesApplied;
    lastApplied = applied;

    // A full copy is applied with every synchroniser silent: pass the result on whole.
    if (*applied == ChangeType::fullSync)
    {
        const auto copy = ValueTreeSynchronisation::Encoding::fullSync(treeId, tree);
        sendToOthers(&client, copy.getData(), copy.getSize());
    }
}

void TreeSyncHandler::stateChanged(ValueTreeSynchroniser&, const void* data, std::size_t size)
{
    // Outside the application of a client's change the source is null, so no client is left out.
    sendToOthers(applying ? applyingFrom : nullptr, data, size);
}

void TreeSyncHandler::sendToOthers(const SimulatedClient* except, const void* data, std::size_t size)
{
    for (int i = 0; i < simulator.getNumClients(); ++i)
    {
        auto& client = simulator.getClient(i);
        // A client still in its handshake gets no changes here; `handshakeCompleted` can send it
        // the whole trees afterwards.
        if (&client != except && client.isOpen() && client.isHandshakeCompleted())
            client.sendMessage(treeSyncGroup, data, size);
    }
}

} // namespace selvane::coresim
