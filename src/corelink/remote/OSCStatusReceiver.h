#pragma once

// The Core's latest OSC status (message group 6): a text the Core makes and the page reads as
// it is. The receiver only keeps the newest one; it never parses it.

#include "corelink/connection/ClientToCoreConnection.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace selvane::osc
{

class OSCStatusReceiver : public v2::CoreConnection::ClientToCoreConnection::Listener
{
public:
    OSCStatusReceiver() = default;
    ~OSCStatusReceiver() override = default;
    OSCStatusReceiver(const OSCStatusReceiver&) = delete;
    OSCStatusReceiver& operator=(const OSCStatusReceiver&) = delete;

    /** Group 6 only: the whole payload, read as UTF-8, replaces the status. A payload that is not
        valid UTF-8 or holds a NUL byte is refused with an ERROR line; the status stays. */
    void messageReceived(v2::CoreConnection::ClientToCoreConnection& connection, std::uint32_t group,
                         v2::CoreConnection::Payload payload) override;
    void handshakeCompleted() override {}
    void connectionLost() override {}

    /** "[]" until the Core has sent its first status. Message thread only. */
    const juce::String& getStatus() const { return status; }

private:
    juce::String status{"[]"};
};

} // namespace selvane::osc
