#pragma once

// One framed TCP link, used by both ends of the Core link. A reader thread of its own takes the
// bytes off the socket, cuts them into frames with a FrameReader (size cap, no truncated body is
// ever delivered) and posts each event to the message thread, where the owner's callbacks run.
// After `close` no posted event reaches the owner any more, so nothing arrives from a link the
// owner has closed itself. Framing faults close the link with an ERROR line and are reported as
// a lost connection, once.

#include "corelink/connection/FrameReader.h"
#include "corelink/connection/Protocol.h"
#include "corelink/connection/TcpSocket.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace selvane::v2::CoreConnection
{

class FramedConnection
{
public:
    /** The owner's side; every call comes on the message thread. */
    class Callbacks
    {
    public:
        virtual ~Callbacks() = default;
        /** The link is open; comes before any message. */
        virtual void connectionMade() {}
        /** One frame's body (at least 1 byte). The owner may be destroyed inside the call. */
        virtual void messageReceived(juce::MemoryBlock& body) = 0;
        /** The peer closed the link, it failed, or a framing fault closed it. At most once per
            link and never after `close`. */
        virtual void connectionLost() = 0;
        /** Raw bytes as they came off the socket, before framing; only with the raw tap on. */
        virtual void bytesReceived(Payload bytes) { juce::ignoreUnused(bytes); }
    };

    /** `threadName`: the reader thread's name (at most 15 characters are kept). */
    FramedConnection(Callbacks& callbacks, juce::String threadName);
    ~FramedConnection();
    FramedConnection(const FramedConnection&) = delete;
    FramedConnection& operator=(const FramedConnection&) = delete;

    /** Closes any link this object still has, then takes the socket and starts reading.
        `peerName` names the other end in log lines ("Core at 10.0.0.2:7000"). */
    void open(TcpSocket socket, const juce::String& peerName);

    /** Ends the link without notification and waits for the reader thread to stop. Events that
        were posted but not yet delivered are dropped. Message thread only. */
    void close();

    /** True while the link is open and the reader has not seen it end. */
    bool isOpen() const;

    /** Writes one frame whose body is the group and the payload. False when nothing could be
        written or the write failed; the first failure of a link is logged as an ERROR and shuts
        the link down, so the reader reports the loss. */
    bool sendFrame(std::uint32_t group, const void* payload, std::size_t payloadSize);

    /** Writes bytes as they are, without framing (for crafted input in tests and the simulator). */
    bool sendRaw(const void* data, std::size_t size);

    /** The body size cap for links opened from now on. */
    void setMaxBodySize(std::size_t bytes) { maxBodySize = bytes; }

    /** Whether links opened from now on also hand out their raw bytes (`bytesReceived`). */
    void setRawTap(bool enabled) { rawTap = enabled; }

    juce::String getPeerName() const { return peerName; }
    juce::String getPeerHost() const { return peerHost; }
    /** Whether the peer of the last link opened is this machine (see TcpSocket). */
    bool isPeerOnThisMachine() const { return peerOnThisMachine; }

private:
    struct Session;
    class SessionMessage;

    static void readLoop(const std::shared_ptr<Session>& session);
    bool write(const void* first, std::size_t firstSize, const void* second, std::size_t secondSize);

    Callbacks& callbacks;
    const juce::String threadName;
    std::size_t maxBodySize = defaultMaxBodySize;
    bool rawTap = false;

    TcpSocket socket;
    juce::String peerName;
    juce::String peerHost;
    bool peerOnThisMachine = false;
    std::shared_ptr<Session> session;
    std::thread reader;
    std::mutex writeLock;
};

} // namespace selvane::v2::CoreConnection
