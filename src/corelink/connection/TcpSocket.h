#pragma once

// A connected TCP socket that owns its descriptor. Writes never raise SIGPIPE (MSG_NOSIGNAL) and
// give up after a write time-out instead of blocking for ever on a peer that stopped reading.
// Sockets are close-on-exec, so child processes do not inherit them.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace selvane::v2::CoreConnection
{

class TcpSocket
{
public:
    /** How long a write may make no progress before it fails. */
    static constexpr int writeTimeoutMs = 10000;

    TcpSocket() = default;
    /** Takes ownership of a connected descriptor and applies the socket options. */
    explicit TcpSocket(int handle);
    ~TcpSocket();

    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    /** Opens a TCP connection, waiting at most `timeoutMs` for it; on failure the socket is
        invalid and `error` says why. */
    static TcpSocket connectTo(const juce::String& host, int port, int timeoutMs, juce::String& error);

    bool isValid() const noexcept { return handle >= 0; }
    int getHandle() const noexcept { return handle; }

    /** Writes the first buffer and then the second (either may be empty) in full. Returns an
        empty text on success, else what went wrong; a failed write may have sent part of it. */
    juce::String writeAll(const void* first, std::size_t firstSize, const void* second = nullptr,
                          std::size_t secondSize = 0);

    /** Waits up to `timeoutMs` for data or an end of stream; true when a read will not block. */
    bool waitReadable(int timeoutMs) const;

    /** Reads what is there, at most `size` bytes: the count, 0 at the end of the stream, or -1
        with `error` set. */
    long read(void* buffer, std::size_t size, juce::String& error);

    /** Ends both directions without releasing the descriptor: a thread blocked on it wakes up,
        later writes fail. Safe to call from any thread while another one reads. */
    void shutdown() noexcept;

    /** Releases the descriptor. Call only once no other thread uses the socket. */
    void close() noexcept;

    /** The peer's address, "host:port". */
    juce::String getPeerDescription() const;
    /** The peer's address without the port. */
    juce::String getPeerHost() const;
    /** Whether the peer is this machine: a loopback address, or the socket's own local address
        (the kernel answers a connection to one of our own addresses from that address). */
    bool isPeerOnThisMachine() const;

private:
    int handle = -1;
};

} // namespace selvane::v2::CoreConnection
