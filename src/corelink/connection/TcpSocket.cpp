/*
 * Opens TCP connections, or takes over descriptors that are already connected, and wraps blocking
 * reads, writes and peer queries around them. connectTo looks the host up and tries its addresses
 * in turn under one deadline, with each descriptor non-blocking until it is connected. The
 * constructor then sets the options that writeAll depends on for its time-out. The descriptor
 * number is the object's whole state, and -1 means there is none, which is what a move leaves
 * behind in its source. Failures come back as text rather than as exceptions.
 */
#include "corelink/connection/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace selvane::v2::CoreConnection
{

namespace
{

juce::String errorText(int code)
{
    return juce::String(std::strerror(code));
}

// Runs for accepted and self-opened descriptors alike. The results of the calls are ignored, so an
// option that cannot be set does not stop the socket from being used.
void applyOptions(int handle)
{
    ::fcntl(handle, F_SETFD, ::fcntl(handle, F_GETFD) | FD_CLOEXEC);
    const int one = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // The time-out is split into whole seconds and the rest in microseconds: 10000 ms gives 10 s
    // and 0 us, while 1500 ms would give 1 s and 500000 us. It acts on blocking sends, which then
    // fail with EAGAIN, the case writeAll turns into its "no progress" text.
    timeval timeout{};
    timeout.tv_sec = TcpSocket::writeTimeoutMs / 1000;
    timeout.tv_usec = (TcpSocket::writeTimeoutMs % 1000) * 1000;
    ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

void setBlocking(int handle, bool blocking)
{
    // The current flags are read first so that only O_NONBLOCK changes and other status flags
    // survive.
    const auto flags = ::fcntl(handle, F_GETFL);
    ::fcntl(handle, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

// Connects one resolved address within the time left; returns the descriptor or -1.
int connectAddress(const addrinfo& address, std::chrono::steady_clock::time_point deadline, int& lastError)
{
    const int handle = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (handle < 0)
    {
        lastError = errno;
        return -1;
    }
    // A blocking connect could wait far longer than the caller's deadline, so the connection is
    // started non-blocking and awaited with poll.
    setBlocking(handle, false);

    if (::connect(handle, address.ai_addr, address.ai_addrlen) != 0)
    {
        if (errno != EINPROGRESS)
        {
            lastError = errno;
            ::close(handle);
            return -1;
        }
        for (;;)
        {
            // The time left is worked out anew on each round, so a signal that interrupts poll
            // does not extend the wait. The cast drops fractions: 0.9 ms left counts as 0 and ends
            // the attempt.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
            {
                lastError = ETIMEDOUT;
                ::close(handle);
                return -1;
            }
            pollfd entry{handle, POLLOUT, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
            {
                // A poll result of 0 sets no errno, so the time-out code is supplied here.
                lastError = ready == 0 ? ETIMEDOUT : errno;
                ::close(handle);
                return -1;
            }
            break;
        }
        // The descriptor also becomes writable when the connection fails, so poll alone does not
        // prove success. SO_ERROR holds the real outcome, and 0 means connected.
        int socketError = 0;
        socklen_t length = sizeof(socketError);
        ::getsockopt(handle, SOL_SOCKET, SO_ERROR, &socketError, &length);
        if (socketError != 0)
        {
            lastError = socketError;
            ::close(handle);
            return -1;
        }
    }
    // The rest of the class expects blocking calls: on a non-blocking descriptor writeAll would
    // report no progress as soon as the send buffer was full.
    setBlocking(handle, true);
    return handle;
}

juce::String describeAddress(const sockaddr_storage& address, bool withPort)
{
    // INET6_ADDRSTRLEN has room for the longest IPv6 text and its terminator, so it is enough for
    // IPv4 too.
    char host[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (address.ss_family == AF_INET)
    {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, host, sizeof(host));
        port = ntohs(v4.sin_port);
    }
    else if (address.ss_family == AF_INET6)
    {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof(host));
        port = ntohs(v6.sin6_port);
    }
    else
        return "unknown";
    return withPort ? juce::String(host) + ":" + juce::String(port) : juce::String(host);
}

juce::String describePeer(int handle, bool withPort)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    // getpeername also fails on a socket that is no longer connected, so a description needed
    // after a disconnect has to be taken beforehand.
    if (handle < 0 || ::getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return "unknown";
    return describeAddress(address, withPort);
}

} // namespace

TcpSocket::TcpSocket(int handle_)
    : handle(handle_)
{
    // A negative descriptor is accepted and gives an invalid socket without options.
    if (handle >= 0)
        applyOptions(handle);
}

TcpSocket::~TcpSocket()
{
    close();
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : handle(std::exchange(other.handle, -1))
{
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept
{
    // Without this test, assigning a socket to itself would close its own descriptor. For two
    // different sockets the old descriptor is closed before the new one replaces it, so it does
    // not leak.
    if (this != &other)
    {
        close();
        handle = std::exchange(other.handle, -1);
    }
    return *this;
}

TcpSocket TcpSocket::connectTo(const juce::String& host, int port, int timeoutMs, juce::String& error)
{
    if (port < 1 || port > 65535)
    {
        error = "port out of range";
        return {};
    }

    addrinfo hints{};
    // Both IPv4 and IPv6 results are wanted, and AI_NUMERICSERV keeps the port text from being
    // looked up as a service name.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const auto portText = std::to_string(port);
    if (const int result = ::getaddrinfo(host.toRawUTF8(), portText.c_str(), &hints, &found); result != 0)
    {
        error = juce::String(::gai_strerror(result));
        return {};
    }

    // One deadline, set after the lookup, covers all addresses: if the first uses up 3 of 5
    // seconds, the others share the remaining 2. A negative time-out counts as 0.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    int lastError = ETIMEDOUT;
    int handle = -1;
    // The first address that connects ends the loop. If none does, the error reported is that of
    // the last one tried.
    for (auto* address = found; address != nullptr && handle < 0; address = address->ai_next)
        handle = connectAddress(*address, deadline, lastError);
    ::freeaddrinfo(found);

    if (handle < 0)
    {
        error = errorText(lastError);
        return {};
    }
    return TcpSocket(handle);
}

juce::String TcpSocket::writeAll(const void* first, std::size_t firstSize, const void* second,
                                 std::size_t secondSize)
{
    if (handle < 0)
        return "not connected";

    // Both buffers go out through one call, so they need not be copied together first. The
    // const_casts are there because iovec has no const form; sendmsg just reads the data.
    iovec parts[2] = {{const_cast<void*>(first), firstSize}, {const_cast<void*>(second), secondSize}};
    iovec* next = parts;
    int count = secondSize > 0 ? 2 : 1;
    // Empty leading parts are skipped; if both are empty, count reaches 0 and the write succeeds
    // without a system call.
    while (count > 0 && next->iov_len == 0)
    {
        ++next;
        --count;
    }

    while (count > 0)
    {
        msghdr message{};
        message.msg_iov = next;
        message.msg_iovlen = static_cast<std::size_t>(count);
        const auto sent = ::sendmsg(handle, &message, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return "no progress for " + juce::String(writeTimeoutMs) + " ms";
            return errorText(errno);
        }
        auto left = static_cast<std::size_t>(sent);
        // A send may take just part of the data. With parts of 10 and 5 bytes and 12 sent, the
        // first part is used up, left becomes 2, and the second part moves on by 2 bytes with 3
        // still to go. The time-out applies to each sendmsg call, so a slow peer that keeps
        // reading is not cut off.
        while (count > 0 && left >= next->iov_len)
        {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0)
        {
            next->iov_base = static_cast<char*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
    return {};
}

bool TcpSocket::waitReadable(int timeoutMs) const
{
    if (handle < 0)
        return false;
    pollfd entry{handle, POLLIN, 0};
    // poll also reports errors and hang-ups here without being asked, so true can mean that the
    // next read returns 0 or fails.
    return ::poll(&entry, 1, timeoutMs) > 0;
}

long TcpSocket::read(void* buffer, std::size_t size, juce::String& error)
{
    for (;;)
    {
        const auto received = ::recv(handle, buffer, size, 0);
        // A requested size of 0 also returns 0, which a caller cannot tell from the end of the
        // stream.
        if (received >= 0)
            return static_cast<long>(received);
        if (errno == EINTR)
            continue;
        error = errorText(errno);
        return -1;
    }
}

void TcpSocket::shutdown() noexcept
{
    if (handle >= 0)
        ::shutdown(handle, SHUT_RDWR);
}

void TcpSocket::close() noexcept
{
    if (handle >= 0)
    {
        ::close(handle);
        // Forgetting the number makes a second close harmless; the system may already have given
        // the same number to another descriptor.
        handle = -1;
    }
}

juce::String TcpSocket::getPeerDescription() const
{
    return describePeer(handle, true);
}

juce::String TcpSocket::getPeerHost() const
{
    return describePeer(handle, false);
}

bool TcpSocket::isPeerOnThisMachine() const
{
    sockaddr_storage peer{};
    sockaddr_storage local{};
    socklen_t peerLength = sizeof(peer);
    socklen_t localLength = sizeof(local);
    if (handle < 0 || ::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
        return false;

    if (peer.ss_family == AF_INET)
    {
        const auto peerAddress = ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr);
        if ((peerAddress >> 24) == 127)
            return true;
    }
    else if (peer.ss_family == AF_INET6)
    {
        const auto& address = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&address))
            return true;
        // An IPv6 socket shows an IPv4 peer as ::ffff:a.b.c.d. Bytes 12 to 15 hold the IPv4
        // address, so byte 12 is the one to compare with 127.
        if (IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127)
            return true;
    }
    else
        return false;

    // Ports are left out because the two ends of a local connection normally have different ones.
    return describeAddress(peer, false) == describeAddress(local, false);
}

} // namespace selvane::v2::CoreConnection
