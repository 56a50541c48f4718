#pragma once

// The Core's end of one client link: the same framing as the program's end, and the Core's half
// of the handshake. How it answers a handshake is set by a HandshakeBehaviour, which in the
// simulator also carries the fault switches (refuse, short reply, no reply).

#include "common/listeners/OrderedListenerList.h"
#include "corelink/connection/FramedConnection.h"
#include "corelink/connection/Protocol.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace selvane::coresim
{

using v2::CoreConnection::Payload;
using v2::CoreConnection::ProtocolVersion;

enum class HandshakeReply
{
    automatic,  ///< accept when the versions are compatible, else refuse (what a Core does)
    accept,     ///< accept whatever version the client speaks
    refuse,     ///< refuse with `refusalStatus`
    shortReply, ///< answer with `shortReplySize` payload bytes, too few to be read
    noReply,    ///< never answer
};

struct HandshakeBehaviour
{
    HandshakeReply reply = HandshakeReply::automatic;
    ProtocolVersion coreVersion = v2::CoreConnection::getCurrentProtocolVersion();
    std::uint8_t refusalStatus = 1;
    std::size_t shortReplySize = 11;
    std::size_t extraReplyBytes = 0; ///< zero bytes after the 12 of an accepting reply
};

class Server;

class CoreToClientConnection : private v2::CoreConnection::FramedConnection::Callbacks
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void messageReceived(CoreToClientConnection& connection, std::uint32_t group,
                                     Payload payload) = 0;
        /** The client closed the link or it failed. */
        virtual void connectionLost(CoreToClientConnection& connection) { juce::ignoreUnused(connection); }
        /** The handshake was refused; `reason` says why. */
        virtual void handshakeFailed(CoreToClientConnection& connection, std::uint8_t status,
                                     const juce::String& reason)
        {
            juce::ignoreUnused(connection, status, reason);
        }
    };

    enum class HandshakeState
    {
        pending,
        completed,
        failed,
    };

    /** Opens at once; `server` is told when the link ends. */
    CoreToClientConnection(Server& server, v2::CoreConnection::TcpSocket socket,
                           const HandshakeBehaviour& behaviour,
                           const v2::CoreConnection::ProtocolCompatibility* compatibility,
                           std::size_t maxBodySize, bool rawTap);
    ~CoreToClientConnection() override;
    CoreToClientConnection(const CoreToClientConnection&) = delete;
    CoreToClientConnection& operator=(const CoreToClientConnection&) = delete;

    /** The client's address without the port. */
    juce::String getConnectedHostName() const { return link.getPeerHost(); }
    /** "client" and the client's address with the port, as log lines name it. */
    juce::String getPeerName() const { return link.getPeerName(); }
    bool isOpen() const { return link.isOpen(); }
    HandshakeState getHandshakeState() const { return handshakeState; }

    bool sendMessage(std::uint32_t group, const void* payload, std::size_t payloadSize);
    bool sendMessage(std::uint32_t group, const juce::MemoryBlock& payload)
    {
        return sendMessage(group, payload.getData(), payload.getSize());
    }
    bool sendRawBytes(const void* data, std::size_t size) { return link.sendRaw(data, size); }

    /** Answers a pending handshake by hand (after `noReply`): accepts it as the Core would. */
    bool acceptHandshake(std::size_t extraBytes = 0);
    /** Refuses a pending handshake by hand. */
    bool refuseHandshake(std::uint8_t status, const juce::String& reason);

    /** Raw bytes as they arrive, before framing (only when the server records traffic). */
    std::function<void(CoreToClientConnection&, Payload)> onRawBytes;
    /** Every message as it arrives, before the handshake logic or the listeners see it. */
    std::function<void(CoreToClientConnection&, std::uint32_t, Payload)> onMessage;

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

private:
    friend class Server;

    void connectionMade() override {}
    void messageReceived(juce::MemoryBlock& body) override;
    void connectionLost() override;
    void bytesReceived(Payload bytes) override;

    void handleHandshakeRequest(Payload payload);
    void completeHandshake();
    void failHandshake(std::uint8_t status, const juce::String& reason);
    /** Closes without telling the server (the server is closing it). */
    void closeLink() { link.close(); }

    Server& server;
    const HandshakeBehaviour behaviour;
    const v2::CoreConnection::ProtocolCompatibility* compatibility;
    HandshakeState handshakeState = HandshakeState::pending;
    juce::MemoryBlock handshakeRequest;
    selvane::OrderedListenerList<Listener> listeners;
    v2::CoreConnection::FramedConnection link;
};

} // namespace selvane::coresim
