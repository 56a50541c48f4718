/*
 * Converts the handshake payloads between structs and wire bytes, splits a message body into group
 * and payload, and judges whether two versions fit. The decoders check only for a minimum size and
 * return nothing when it is not met; they pass the status and version on without judging them.
 */
#include "corelink/connection/Protocol.h"

#include "corelink/connection/LittleEndian.h"

#include "common/log/Log.h"

namespace selvane::v2::CoreConnection
{

using namespace LittleEndian;

ProtocolVersion getCurrentProtocolVersion() noexcept
{
    return {3, 0};
}

bool ProtocolCompatibility::isCompatible(ProtocolVersion local, ProtocolVersion remote) const noexcept
{
    // Rules are tried in the order they were added, so a narrow exception must come before a wider
    // rule that also covers it. With no rules, 3.0 accepts 3.7 and refuses 2.9.
    for (const auto& rule : rules)
        if (rule.remote.contains(remote) && rule.local.contains(local))
            return rule.compatible;
    return local.major == remote.major;
}

juce::MemoryBlock HandshakeRequest::encode() const
{
    juce::MemoryBlock block(size, true);
    auto* bytes = static_cast<std::uint8_t*>(block.getData());
    writeUint16(bytes, version.major);
    writeUint16(bytes + 2, version.minor);
    writeUint32(bytes + 4, reserved);
    return block;
}

std::optional<HandshakeRequest> HandshakeRequest::decode(Payload payload)
{
    if (payload.size() < size)
        return std::nullopt;
    HandshakeRequest request;
    request.version = {readUint16(payload.data()), readUint16(payload.data() + 2)};
    request.reserved = readUint32(payload.data() + 4);
    return request;
}

juce::MemoryBlock HandshakeResponse::encode(std::size_t extraBytes) const
{
    // The block starts zeroed, so bytes 1, 6 and 7, which are not written below, and the extra
    // bytes go out as 0.
    juce::MemoryBlock block(size + extraBytes, true);
    auto* bytes = static_cast<std::uint8_t*>(block.getData());
    bytes[0] = status;
    writeUint16(bytes + 2, version.major);
    writeUint16(bytes + 4, version.minor);
    writeUint32(bytes + 8, reserved);
    return block;
}

std::optional<HandshakeResponse> HandshakeResponse::decode(Payload payload)
{
    if (payload.size() < size)
        return std::nullopt;
    HandshakeResponse response;
    response.status = payload[0];
    response.version = {readUint16(payload.data() + 2), readUint16(payload.data() + 4)};
    response.reserved = readUint32(payload.data() + 8);
    return response;
}

std::optional<GroupedMessage> splitMessage(const juce::MemoryBlock& body)
{
    constexpr std::size_t groupSize = 4;
    if (body.getSize() < groupSize)
    {
        LOG_ERROR("Received message with size {} which is smaller than the header size {}", body.getSize(),
                  groupSize);
        return std::nullopt;
    }
    const auto all = payloadOf(body);
    // The payload points into `body`, which must outlive the result. A body of exactly 4 bytes
    // gives an empty payload.
    return GroupedMessage{readUint32(all.data()), all.subspan(groupSize)};
}

} // namespace selvane::v2::CoreConnection
