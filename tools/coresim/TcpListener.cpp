/*
 * Wraps a listening IPv4 socket whose descriptor is -1 while closed. One thread may wait in
 * `accept` while another calls `interrupt`, which shuts the socket down but keeps the descriptor;
 * `close` follows once the waiting thread has finished.
 */
#include "coresim/TcpListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace selvane::coresim
{

TcpListener::~TcpListener()
{
    close();
}

bool TcpListener::open(const juce::String& address, int requestedPort, juce::String& error)
{
    close();
    if (requestedPort < 0 || requestedPort > 65535)
    {
        error = "port out of range";
        return false;
    }

    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(static_cast<std::uint16_t>(requestedPort));
    if (::inet_pton(AF_INET, address.toRawUTF8(), &bound.sin_addr) != 1)
    {
        error = "not an IPv4 address: " + address;
        return false;
    }

    handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    // Lets the port be bound again while connections from an earlier run linger in TIME_WAIT.
    const int one = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) != 0 ||
        ::listen(handle, 16) != 0)
    {
        // Read the error before `close`, which may overwrite `errno`.
        error = std::strerror(errno);
        close();
        return false;
    }

    // With port 0 the system chose the number, so ask the socket for it.
    socklen_t length = sizeof(bound);
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &length);
    port = ntohs(bound.sin_port);
    return true;
}

v2::CoreConnection::TcpSocket TcpListener::accept(int timeoutMs)
{
    if (handle < 0)
        return {};
    pollfd entry{handle, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0)
        return {};
    const int client = ::accept4(handle, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return {};
    return v2::CoreConnection::TcpSocket(client);
}

void TcpListener::interrupt()
{
    // On Linux the shutdown wakes `poll`, and `accept4` then fails, which gives the waiting caller
    // an invalid socket.
    if (handle >= 0)
        ::shutdown(handle, SHUT_RDWR);
}

void TcpListener::close()
{
    if (handle >= 0)
    {
        ::close(handle);
        handle = -1;
    }
    port = 0;
}

} // namespace selvane::coresim
