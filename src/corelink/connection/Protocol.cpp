#include "corelink/connection/Protocol.h"

#include "common/log/Log.h"

namespace selvane::v2::CoreConnection
{

namespace
{

void putUint16(std::uint8_t* at, std::uint16_t value) noexcept
{
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putUint32(std::uint8_t* at, std::uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

std::uint16_t getUint16(const std::uint8_t* at) noexcept
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t getUint32(const std::uint8_t* at) noexcept
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

} // namespace

ProtocolVersion getCurrentProtocolVersion() noexcept
{
    return {3, 0};
}

bool ProtocolCompatibility::isCompatible(ProtocolVersion local, ProtocolVersion remote) const noexcept
{
    for (const auto& rule : rules)
        if (rule.remote.contains(remote) && rule.local.contains(local))
            return rule.compatible;
    return local.major == remote.major;
}

juce::MemoryBlock HandshakeRequest::encode() const
{
    juce::MemoryBlock block(size, true);
    auto* bytes = static_cast<std::uint8_t*>(block.getData());
    putUint16(bytes, version.major);
    putUint16(bytes + 2, version.minor);
    putUint32(bytes + 4, reserved);
    return block;
}

std::optional<HandshakeRequest> HandshakeRequest::decode(Payload payload)
{
    if (payload.size() < size)
        return std::nullopt;
    HandshakeRequest request;
    request.version = {getUint16(payload.data()), getUint16(payload.data() + 2)};
    request.reserved = getUint32(payload.data() + 4);
    return request;
}

juce::MemoryBlock HandshakeResponse::encode(std::size_t extraBytes) const
{
    juce::MemoryBlock block(size + extraBytes, true);
    auto* bytes = static_cast<std::uint8_t*>(block.getData());
    bytes[0] = status;
    putUint16(bytes + 2, version.major);
    putUint16(bytes + 4, version.minor);
    putUint32(bytes + 8, reserved);
    return block;
}

std::optional<HandshakeResponse> HandshakeResponse::decode(Payload payload)
{
    if (payload.size() < size)
        return std::nullopt;
    HandshakeResponse response;
    response.status = payload[0];
    response.version = {getUint16(payload.data() + 2), getUint16(payload.data() + 4)};
    response.reserved = getUint32(payload.data() + 8);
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
    const auto group = static_cast<std::uint32_t>(all[0]) | (static_cast<std::uint32_t>(all[1]) << 8) |
                       (static_cast<std::uint32_t>(all[2]) << 16) |
                       (static_cast<std::uint32_t>(all[3]) << 24);
    return GroupedMessage{group, all.subspan(groupSize)};
}

} // namespace selvane::v2::CoreConnection
