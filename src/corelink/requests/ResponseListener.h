#pragma once

#include "corelink/connection/Protocol.h"
#include "corelink/requests/Request.h"

#include <cstdint>
#include <functional>

namespace selvane::v2::CoreConnection
{

/** Turns the connection's response messages (group 3) into `Response` values; every other
    group is ignored. `onResponseReceived` may destroy this listener. */
template <typename Connection>
class ResponseListener : public Connection::Listener
{
public:
    std::function<void(const Response&)> onResponseReceived;

    void messageReceived(Connection& connection, std::uint32_t group, Payload payload) override
    {
        juce::ignoreUnused(connection);
        if (group != toUint(MessageGroup::response) || !onResponseReceived)
            return;
        const auto response = decodeResponse(payload);
        if (!response)
            return;
        // A copy, so that the call does not run inside a member of a destroyed listener.
        const auto callback = onResponseReceived;
        callback(*response);
    }

    void handshakeCompleted() override {}
    void connectionLost() override {}
};

} // namespace selvane::v2::CoreConnection
