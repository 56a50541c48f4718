#pragma once

// The Core link's wire vocabulary: message groups, protocol versions and the two handshake
// payloads. Every integer on the wire is little-endian.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace selvane::v2::CoreConnection
{

/** A read-only view of a message's payload, valid only during the call that receives it. */
using Payload = std::span<const std::uint8_t>;

inline Payload payloadOf(const juce::MemoryBlock& block)
{
    return {static_cast<const std::uint8_t*>(block.getData()), block.getSize()};
}

/** The uint32 at the start of every message body. */
enum class MessageGroup : std::uint32_t
{
    handshake = 0,
    treeSync = 1,
    request = 2,
    response = 3,
    oscData = 4,
    metering = 5,
    oscStatus = 6,
};

constexpr std::uint32_t toUint(MessageGroup group) noexcept
{
    return static_cast<std::uint32_t>(group);
}

/** A message body split into its group (little-endian uint32) and the payload after it. */
struct GroupedMessage
{
    std::uint32_t group = 0;
    Payload payload;
};

/** Splits a received body; a body shorter than its group is logged and gives nothing. */
std::optional<GroupedMessage> splitMessage(const juce::MemoryBlock& body);

struct ProtocolVersion
{
    std::uint16_t major = 0;
    std::uint16_t minor = 0;

    friend bool operator==(const ProtocolVersion&, const ProtocolVersion&) = default;
};

/** The protocol version this program speaks: 3.0. */
ProtocolVersion getCurrentProtocolVersion() noexcept;

/** Decides whether two protocol versions can talk to each other. The first rule whose ranges hold
    both major numbers decides; without one, equal major numbers are compatible. Minor numbers
    never matter. */
class ProtocolCompatibility
{
public:
    /** Both ends inclusive; only the major numbers are compared. */
    struct MajorRange
    {
        ProtocolVersion lowest;
        ProtocolVersion highest;

        bool contains(ProtocolVersion version) const noexcept
        {
            return version.major >= lowest.major && version.major <= highest.major;
        }
    };

    struct Rule
    {
        MajorRange remote;
        MajorRange local;
        bool compatible = false;
    };

    void addRule(const Rule& rule) { rules.push_back(rule); }
    bool isCompatible(ProtocolVersion local, ProtocolVersion remote) const noexcept;

private:
    std::vector<Rule> rules;
};

/** Group-0 payload from the program to the Core: version (4 bytes) and a reserved uint32. */
struct HandshakeRequest
{
    static constexpr std::size_t size = 8;

    ProtocolVersion version;
    std::uint32_t reserved = 0;

    juce::MemoryBlock encode() const;
    /** Reads the first 8 bytes; nothing when the payload is shorter. */
    static std::optional<HandshakeRequest> decode(Payload payload);
};

/** Group-0 payload from the Core to the program: status (0 accepted), one unread byte, the
    Core's version, two unread bytes and a reserved uint32. Longer replies carry extra bytes that
    are ignored. */
struct HandshakeResponse
{
    static constexpr std::size_t size = 12;
    static constexpr std::uint8_t accepted = 0;

    std::uint8_t status = accepted;
    ProtocolVersion version;
    std::uint32_t reserved = 0;

    /** The 12-byte layout followed by `extraBytes` zero bytes. */
    juce::MemoryBlock encode(std::size_t extraBytes = 0) const;
    /** Reads the first 12 bytes; nothing when the payload is shorter. */
    static std::optional<HandshakeResponse> decode(Payload payload);
};

} // namespace selvane::v2::CoreConnection
