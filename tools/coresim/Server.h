#pragma once

// The Core's connection server: accepts clients on its own thread, and on the message thread
// makes a CoreToClientConnection for each and tells its listeners. It owns the connections; a
// connection is destroyed right after `clientDisconnected` has been called for it.

#include "coresim/CoreToClientConnection.h"
#include "coresim/TcpListener.h"

#include "common/listeners/OrderedListenerList.h"
#include "corelink/connection/FrameReader.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace selvane::coresim
{

class Server
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void clientConnected(CoreToClientConnection& connection) { juce::ignoreUnused(connection); }
        virtual void clientDisconnected(CoreToClientConnection& connection)
        {
            juce::ignoreUnused(connection);
        }
    };

    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /** Listens on the address and port (0 picks a free port); false with an ERROR line when it
        cannot. */
    bool start(const juce::String& address, int port);
    /** Stops accepting and closes every client (each one's `clientDisconnected` is called). */
    void stop();
    bool isRunning() const { return listener.isOpen(); }
    int getPort() const { return listener.getPort(); }

    /** Not owned; null means equal major numbers are compatible. */
    void setProtocolCompatibility(const v2::CoreConnection::ProtocolCompatibility* rules)
    {
        compatibility = rules;
    }
    /** How connections accepted from now on answer the handshake. */
    void setHandshakeBehaviour(const HandshakeBehaviour& behaviour) { handshake = behaviour; }
    void setMaxBodySize(std::size_t bytes) { maxBodySize = bytes; }
    /** Whether connections accepted from now on hand out their raw bytes. */
    void setRawTap(bool enabled) { rawTap = enabled; }

    /** Closes one client from the Core's side. */
    void disconnect(CoreToClientConnection& connection);

    std::vector<CoreToClientConnection*> getConnections() const;

    void addListener(Listener* l) { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

private:
    friend class CoreToClientConnection;
    struct Token;
    class AcceptedMessage;

    void clientAccepted(v2::CoreConnection::TcpSocket socket);
    void connectionEnded(CoreToClientConnection& connection);

    TcpListener listener;
    std::thread acceptor;
    std::shared_ptr<Token> token;

    const v2::CoreConnection::ProtocolCompatibility* compatibility = nullptr;
    HandshakeBehaviour handshake;
    std::size_t maxBodySize = v2::CoreConnection::defaultMaxBodySize;
    bool rawTap = false;

    std::vector<std::unique_ptr<CoreToClientConnection>> connections;
    selvane::OrderedListenerList<Listener> listeners;
};

} // namespace selvane::coresim
