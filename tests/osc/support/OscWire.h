#pragma once

// Test and benchmark helpers for OSC over real UDP on 127.0.0.1: a byte-level packet writer
// (so that tests can also send what JUCE's sender would refuse to write), a sender, free and
// blocked ports, and small handlers.

#include "osc/Handler.h"
#include "osc/OSCUtils.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace selvane::test::oscwire
{

using Bytes = std::vector<std::uint8_t>;

/** One argument: its type tag and its encoded bytes. */
struct Arg
{
    char tag;
    Bytes bytes;
};

inline void appendInt32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

/** The text, a NUL and padding to a multiple of four. */
inline void appendString(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    while (out.size() % 4 != 0)
        out.push_back(0);
}

inline Arg i32(std::int32_t value)
{
    Arg arg{'i', {}};
    appendInt32(arg.bytes, static_cast<std::uint32_t>(value));
    return arg;
}

inline Arg f32(float value)
{
    Arg arg{'f', {}};
    appendInt32(arg.bytes, std::bit_cast<std::uint32_t>(value));
    return arg;
}

inline Arg str(const std::string& text)
{
    Arg arg{'s', {}};
    appendString(arg.bytes, text);
    return arg;
}

/** An argument of a type JUCE's parser does not know (a double). */
inline Arg f64(double value)
{
    Arg arg{'d', {}};
    const auto bits = std::bit_cast<std::uint64_t>(value);
    appendInt32(arg.bytes, static_cast<std::uint32_t>(bits >> 32));
    appendInt32(arg.bytes, static_cast<std::uint32_t>(bits));
    return arg;
}

inline Bytes message(const std::string& address, const std::vector<Arg>& args = {})
{
    Bytes out;
    appendString(out, address);
    std::string tags = ",";
    for (const auto& arg : args)
        tags += arg.tag;
    appendString(out, tags);
    for (const auto& arg : args)
        out.insert(out.end(), arg.bytes.begin(), arg.bytes.end());
    return out;
}

/** A bundle ("immediately" time tag) of the elements, each preceded by its size. */
inline Bytes bundle(const std::vector<Bytes>& elements)
{
    Bytes out;
    appendString(out, "#bundle");
    appendInt32(out, 0);
    appendInt32(out, 1);
    for (const auto& element : elements)
    {
        appendInt32(out, static_cast<std::uint32_t>(element.size()));
        out.insert(out.end(), element.begin(), element.end());
    }
    return out;
}

/** Sends datagrams to 127.0.0.1. */
class Sender
{
public:
    Sender()
        : handle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
    }
    ~Sender() { ::close(handle); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    bool send(int port, const Bytes& bytes) const { return send(port, bytes.data(), bytes.size()); }

    bool send(int port, const void* data, std::size_t size) const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::sendto(handle, data, size, 0, reinterpret_cast<const sockaddr*>(&address),
                        sizeof(address)) == static_cast<ssize_t>(size);
    }

private:
    int handle;
};

/** A UDP socket bound to 127.0.0.1 without address reuse, so nobody else can bind the port
    while it lives. Port 0 picks a free port. */
class PortHolder
{
public:
    explicit PortHolder(int port = 0)
        : handle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        {
            socklen_t length = sizeof(address);
            if (::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0)
                boundPort = ntohs(address.sin_port);
        }
    }
    ~PortHolder() { release(); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    /** The bound port, or -1 when the bind failed. */
    int port() const { return boundPort; }

    void release()
    {
        if (handle >= 0)
            ::close(handle);
        handle = -1;
    }

private:
    int handle;
    int boundPort = -1;
};

/** A port that was free a moment ago. */
inline int freePort()
{
    return PortHolder().port();
}

/** Records the addresses it sees, in order, and answers `consume`. */
class RecordingHandler : public osc::Handler
{
public:
    explicit RecordingHandler(bool consumeToUse = false)
        : consume(consumeToUse)
    {
    }

    bool handle(std::string_view address, const juce::OSCMessage&) override
    {
        const std::scoped_lock lock(mutex);
        seen.emplace_back(address);
        return consume;
    }

    std::vector<std::string> addresses() const
    {
        const std::scoped_lock lock(mutex);
        return seen;
    }

    std::size_t count() const
    {
        const std::scoped_lock lock(mutex);
        return seen.size();
    }

private:
    const bool consume;
    mutable std::mutex mutex;
    std::vector<std::string> seen;
};

/** Passes the rest of an address below one of its prefixes (whole segments, such as
    "/selvane/input/channel") to the handler registered for it. */
class PrefixRouter : public osc::Handler
{
public:
    PrefixRouter& route(std::string prefix, std::unique_ptr<osc::Handler> handler)
    {
        routes.emplace_back(std::move(prefix), std::move(handler));
        return *this;
    }

    bool handle(std::string_view address, const juce::OSCMessage& message) override
    {
        for (const auto& [prefix, handler] : routes)
            if (address.starts_with(prefix) &&
                (address.size() == prefix.size() || address[prefix.size()] == '/'))
                return handler->handle(address.substr(prefix.size()), message);
        return false;
    }

private:
    std::vector<std::pair<std::string, std::unique_ptr<osc::Handler>>> routes;
};

} // namespace selvane::test::oscwire
