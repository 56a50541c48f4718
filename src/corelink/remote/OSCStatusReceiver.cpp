/*
 * Keeps the latest OSC status text for getStatus, passing over messages of other groups.
 */
#include "corelink/remote/OSCStatusReceiver.h"

#include "common/log/Log.h"
#include "common/text/Utf8.h"

namespace selvane::osc
{

using namespace v2::CoreConnection;

void OSCStatusReceiver::messageReceived(ClientToCoreConnection& connection, std::uint32_t group,
                                        Payload payload)
{
    juce::ignoreUnused(connection);
    if (group != toUint(MessageGroup::oscStatus))
        return;
    // Decoded into a local first and moved into status only on success, so a refused payload
    // cannot damage the stored text.
    auto text = stringFromUtf8(payload.data(), payload.size());
    if (!text)
    {
        LOG_ERROR("Refused an OSC status of {} bytes from the Core: it is not UTF-8 text", payload.size());
        return;
    }
    status = std::move(*text);
}

} // namespace selvane::osc
