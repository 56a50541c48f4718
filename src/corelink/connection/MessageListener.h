#pragma once

#include "corelink/connection/Protocol.h"

#include <cstdint>

namespace selvane::v2::CoreConnection
{

/** The base of everything that takes messages from a connection. Each listener looks only at
    the message groups it serves and ignores the others. */
template <typename Connection>
class MessageListener
{
public:
    virtual ~MessageListener() = default;

    /** One message: its group and its payload, which is valid only during the call. Called on
        the message thread. */
    virtual void messageReceived(Connection& connection, std::uint32_t group, Payload payload) = 0;
};

} // namespace selvane::v2::CoreConnection
