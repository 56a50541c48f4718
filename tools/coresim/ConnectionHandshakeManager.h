#pragma once

// Watches the Core's server and each new client link, and logs and reports the outcome of each
// client's handshake. The exchange itself belongs to the connection objects; the manager hands
// its (empty) compatibility rules to the server.

#include "coresim/CoreToClientConnection.h"
#include "coresim/Server.h"

#include "common/listeners/OrderedListenerList.h"
#include "corelink/connection/Protocol.h"

namespace selvane::coresim
{

class ConnectionHandshakeManager : private Server::Listener, private CoreToClientConnection::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void handshakeCompleted(CoreToClientConnection& connection)
        {
            juce::ignoreUnused(connection);
        }
        virtual void handshakeFailed(CoreToClientConnection& connection, const juce::String& reason)
        {
            juce::ignoreUnused(connection, reason);
        }
    };

    explicit ConnectionHandshakeManager(Server& server);
    ~ConnectionHandshakeManager() override;
    ConnectionHandshakeManager(const ConnectionHandshakeManager&) = delete;
    ConnectionHandshakeManager& operator=(const ConnectionHandshakeManager&) = delete;

    void addListener(Listener* l) { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

private:
    // Server::Listener
    void clientConnected(CoreToClientConnection& connection) override;
    void clientDisconnected(CoreToClientConnection& connection) override;
    // CoreToClientConnection::Listener
    void messageReceived(CoreToClientConnection& connection, std::uint32_t group, Payload payload) override;
    void handshakeFailed(CoreToClientConnection& connection, std::uint8_t status,
                         const juce::String& reason) override;

    Server& server;
    v2::CoreConnection::ProtocolCompatibility compatibility;
    selvane::OrderedListenerList<Listener> listeners;
};

} // namespace selvane::coresim
