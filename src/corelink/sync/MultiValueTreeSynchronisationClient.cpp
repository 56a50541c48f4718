/*
 * Passes tree changes between one connection and the synchronisers held by tree id. What a
 * synchroniser encodes reaches stateChanged and is sent as it is; a received message is routed by
 * its first byte and the rest is applied. Both paths share applyingRemoteChange: while it is set,
 * stateChanged sends nothing, so a received change is not echoed.
 */
#include "corelink/sync/MultiValueTreeSynchronisationClient.h"

#include "common/log/Log.h"

#include <utility>

namespace selvane
{

using namespace v2::CoreConnection;
using ValueTreeSynchronisation::ChangeType;

MultiValueTreeSynchronisationClient::MultiValueTreeSynchronisationClient(Connection& connection_)
    : connection(connection_)
{
    connection.addListener(this);
}

MultiValueTreeSynchronisationClient::~MultiValueTreeSynchronisationClient()
{
    *alive = false;
    // Leaves the connection before the synchronisers are destroyed, so that no message is routed
    // to one that is going away.
    connection.removeListener(this);
    synchronisers.clear();
}

void MultiValueTreeSynchronisationClient::addTree(std::uint8_t treeId, juce::ValueTree tree)
{
    synchronisers.erase(treeId); // the old one stops listening before the new one starts
    // emplace would keep an entry that is already there, so the erase is also what lets the new
    // tree take over.
    synchronisers.emplace(treeId, std::make_unique<ValueTreeSynchroniser>(*this, treeId, std::move(tree)));
}

void MultiValueTreeSynchronisationClient::removeTree(std::uint8_t treeId)
{
    synchronisers.erase(treeId);
}

void MultiValueTreeSynchronisationClient::requestFullSync(std::uint8_t treeId)
{
    const auto message = ValueTreeSynchronisation::Encoding::requestFullSync(treeId);
    connection.sendMessage(toUint(MessageGroup::treeSync), message);
}

void MultiValueTreeSynchronisationClient::stateChanged(ValueTreeSynchroniser&, const void* data,
                                                       std::size_t size)
{
    if (applyingRemoteChange)
        return;
    connection.sendMessage(toUint(MessageGroup::treeSync), data, size);
}

void MultiValueTreeSynchronisationClient::messageReceived(Connection&, std::uint32_t group, Payload payload)
{
    if (group != toUint(MessageGroup::treeSync))
        return;

    const std::uint8_t treeId = payload.empty() ? 0 : payload[0];
    const auto found = synchronisers.find(treeId);
    if (found == synchronisers.end())
        return;
    auto& synchroniser = *found->second;
    // Takes off the tree id. subspan(1) is not allowed on an empty payload, which is therefore
    // passed on as it is.
    const auto change = payload.empty() ? payload : payload.subspan(1);

    // The Core asks for our copy: answered, so the reply is not held back as an echo.
    if (!change.empty() && change[0] == static_cast<std::uint8_t>(ChangeType::requestFullSync))
    {
        LOG_INFO("ValueTreeSynchronisation: Core asked for a full copy of tree {}", treeId);
        synchroniser.sendFullSync();
        return;
    }

    const auto guard = alive;
    // Keeps the former value, so a message handled inside another one puts back true and the outer
    // apply stays silent.
    const bool wasApplying = std::exchange(applyingRemoteChange, true);
    synchroniser.applyChange(change.data(), change.size(), nullptr);
    if (*guard) // a tree listener may have destroyed this client
        applyingRemoteChange = wasApplying;
}

} // namespace selvane
