#pragma once

// The program's end of the TCP link to a Core: frames every message, opens the link with the
// version handshake, and hands every message that arrives to its listeners, in the order they
// registered, on the message thread. One object serves one link; nothing reconnects it.

#include "common/listeners/OrderedListenerList.h"
#include "corelink/connection/FramedConnection.h"
#include "corelink/connection/MessageListener.h"
#include "corelink/connection/Protocol.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace selvane::v2::CoreConnection
{

/** Where a link stands; it only decides where a group-0 message goes. */
enum class ConnectionState : std::int32_t
{
    idle = 0,
    connecting = 1,
    handshaking = 2,
    connected = 3,
    disconnected = 4,
    failed = 5,
};

class ClientToCoreConnection : private FramedConnection::Callbacks, private juce::Timer
{
public:
    /** Everything that takes messages from the Core derives from this and ignores the groups it
        does not serve. */
    class Listener : public MessageListener<ClientToCoreConnection>
    {
    public:
        /** The Core accepted the handshake. */
        virtual void handshakeCompleted() {}
        /** The link was lost (the Core closed it, it failed, or its data could not be read). Not
            called for a link the program closed itself. */
        virtual void connectionLost() {}
    };

    /** How long a Core may take to answer the handshake before the link is given up. */
    static constexpr int defaultHandshakeTimeoutMs = 10000;

    ClientToCoreConnection();
    ~ClientToCoreConnection() override;
    ClientToCoreConnection(const ClientToCoreConnection&) = delete;
    ClientToCoreConnection& operator=(const ClientToCoreConnection&) = delete;

    /** Opens the link, blocking the calling (message) thread for at most `timeoutMs`; closes any
        link this object still had first. The handshake follows on the message thread. */
    bool connect(const juce::String& host, int port, int timeoutMs);

    /** Closes the link and waits for its reader thread; no listener call follows. */
    void disconnect();

    /** Frames and writes one message at once, also before the handshake has completed. Returns
        false when nothing was written (no open link, or the write failed: logged as an ERROR). */
    bool sendMessage(std::uint32_t group, const juce::MemoryBlock& payload);
    bool sendMessage(std::uint32_t group, const void* payload, std::size_t payloadSize);

    /** A null pointer is ignored; a listener is held once however often it is added. Safe to
        call from inside a listener call. */
    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    ConnectionState getState() const noexcept { return state; }

    /** True from a successful `connect` on, through the handshake and after it, until the link
        is closed or lost. */
    bool isConnected() const { return link.isOpen(); }
    /** The port given to the `connect` that opened the link; -1 while there is no link. */
    int getConnectedPort() const { return isConnected() ? connectedPort : -1; }

    /** The time the Core has to answer the handshake (0: wait for ever); applies from the next
        handshake on. */
    void setHandshakeTimeout(int milliseconds) { handshakeTimeoutMs = milliseconds; }

    /** The largest message body accepted from the Core on links opened from now on. */
    void setMaxBodySize(std::size_t bytes) { link.setMaxBodySize(bytes); }

private:
    // FramedConnection::Callbacks
    void connectionMade() override;
    void connectionLost() override;
    void messageReceived(juce::MemoryBlock& body) override;

    void timerCallback() override;

    void sendHandshakeRequest();
    void handleHandshakeResponse(Payload payload);

    ConnectionState state = ConnectionState::idle;
    OrderedListenerList<Listener> listeners;
    FramedConnection link;
    juce::String connectedHost;
    int connectedPort = -1;
    int handshakeTimeoutMs = defaultHandshakeTimeoutMs;

    friend juce::String getPeerHostName(const ClientToCoreConnection& connection);
};

/** The host text the link was opened with; "127.0.0.1" when the Core is this machine (or the
    text was "127.0.0.1"); the empty text while there is no link. */
juce::String getPeerHostName(const ClientToCoreConnection& connection);

} // namespace selvane::v2::CoreConnection
