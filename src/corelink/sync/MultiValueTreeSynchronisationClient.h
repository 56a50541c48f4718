#pragma once

// Keeps several trees in step with the Core's copies over one connection. Each tree has a
// ValueTreeSynchroniser tagged with its one-byte tree id; what the synchronisers encode goes to
// the Core as message group 1, and every group-1 message from the Core goes, by its first byte,
// to the synchroniser of that tree and is applied there without being sent back. Message thread
// only.

#include "corelink/connection/ClientToCoreConnection.h"
#include "corelink/sync/ValueTreeSynchroniser.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace selvane
{

class MultiValueTreeSynchronisationClient : public ValueTreeSynchroniser::Observer,
                                            public v2::CoreConnection::ClientToCoreConnection::Listener
{
public:
    using Connection = v2::CoreConnection::ClientToCoreConnection;

    /** Registers with the connection at once. */
    explicit MultiValueTreeSynchronisationClient(Connection& connection);
    ~MultiValueTreeSynchronisationClient() override;
    MultiValueTreeSynchronisationClient(const MultiValueTreeSynchronisationClient&) = delete;
    MultiValueTreeSynchronisationClient& operator=(const MultiValueTreeSynchronisationClient&) = delete;

    /** Synchronises `tree` under `treeId`, replacing any tree held under that id. */
    void addTree(std::uint8_t treeId, juce::ValueTree tree);
    /** Stops synchronising the tree under `treeId`; an unknown id does nothing. */
    void removeTree(std::uint8_t treeId);

    /** Asks the Core for a full copy of the tree under `treeId`. */
    void requestFullSync(std::uint8_t treeId);

    // ValueTreeSynchroniser::Observer
    void stateChanged(ValueTreeSynchroniser& source, const void* data, std::size_t size) override;

    // ClientToCoreConnection::Listener
    void messageReceived(Connection& connection, std::uint32_t group,
                         v2::CoreConnection::Payload payload) override;

private:
    Connection& connection;
    std::unordered_map<std::uint8_t, std::unique_ptr<ValueTreeSynchroniser>> synchronisers;
    bool applyingRemoteChange = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace selvane
