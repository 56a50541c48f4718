#pragma once

#include "corelink/connection/TcpSocket.h"

#include <juce_core/juce_core.h>

namespace selvane::coresim
{

/** A listening TCP socket. */
class TcpListener
{
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    /** Binds the address and port (0 picks a free port) and listens; on failure `error` says why. */
    bool open(const juce::String& address, int port, juce::String& error);

    /** Waits up to `timeoutMs` for a client; an invalid socket when none came. */
    v2::CoreConnection::TcpSocket accept(int timeoutMs);

    /** The port actually bound. */
    int getPort() const { return port; }
    bool isOpen() const { return handle >= 0; }

    /** Wakes a thread waiting in `accept`; the listener accepts nothing more. */
    void interrupt();

    /** Releases the socket. Call only once no other thread waits on it. */
    void close();

private:
    int handle = -1;
    int port = 0;
};

} // namespace selvane::coresim
