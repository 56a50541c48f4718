/*
 * Follows each link from its connection until its handshake succeeds or fails, and passes the
 * result to its own listeners. It joins a link's listeners when the client connects and leaves
 * them at the outcome or at the disconnect, so later traffic does not reach it.
 */
#include "coresim/ConnectionHandshakeManager.h"

#include "common/log/Log.h"

namespace selvane::coresim
{

ConnectionHandshakeManager::ConnectionHandshakeManager(Server& server_)
    : server(server_)
{
    server.setProtocolCompatibility(&compatibility);
    server.addListener(this);
}

ConnectionHandshakeManager::~ConnectionHandshakeManager()
{
    server.removeListener(this);
    // Links whose handshake is still pending have this object on their lists and would otherwise
    // call it after its end.
    for (auto* connection : server.getConnections())
        connection->removeListener(this);
    server.setProtocolCompatibility(nullptr);
}

void ConnectionHandshakeManager::clientConnected(CoreToClientConnection& connection)
{
    LOG_INFO("Client connected from {}, initiating handshake", connection.getConnectedHostName());
    connection.addListener(this);
}

void ConnectionHandshakeManager::messageReceived(CoreToClientConnection& connection, std::uint32_t group,
                                                 Payload payload)
{
    juce::ignoreUnused(payload);
    if (group == v2::CoreConnection::toUint(v2::CoreConnection::MessageGroup::handshake))
    {
        LOG_INFO("Handshake completed successfully with {}", connection.getConnectedHostName());
        // Leaves before reporting, so that the messages which follow are not logged as unexpected.
        connection.removeListener(this);
        listeners.call([&connection](Listener& l) { l.handshakeCompleted(connection); });
        return;
    }
    // Only a warning: the manager stays on the link and goes on waiting for the outcome.
    LOG_WARNING("Received unexpected message group {} during handshake from {}", group,
                connection.getConnectedHostName());
}

void ConnectionHandshakeManager::handshakeFailed(CoreToClientConnection& connection, std::uint8_t status,
                                                 const juce::String& reason)
{
    juce::ignoreUnused(status);
    LOG_ERROR("Handshake failed with {}: {}", connection.getConnectedHostName(), reason);
    connection.removeListener(this);
    listeners.call([&connection, &reason](Listener& l) { l.handshakeFailed(connection, reason); });
}

void ConnectionHandshakeManager::clientDisconnected(CoreToClientConnection& connection)
{
    connection.removeListener(this);
    LOG_INFO("Client disconnected: {}", connection.getConnectedHostName());
}

} // namespace selvane::coresim
