#pragma once

// Frames on the Core link: magic (uint32), body length N (signed int32), then N body bytes.
// The reader takes bytes as they come off the socket, in pieces of any size, and hands out
// whole bodies only. It never trusts the length field for an allocation: a length above the
// cap is refused before anything is allocated, and the body buffer grows with the bytes that
// have actually arrived.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace selvane::v2::CoreConnection
{

constexpr std::uint32_t frameMagic = 0xC3847573;
constexpr std::size_t frameHeaderSize = 8;
/** Large enough for the largest real message (a venue model with its tree). */
constexpr std::size_t defaultMaxBodySize = 256u * 1024u * 1024u;

/** The 8 header bytes for a body of `length` bytes; the magic may be changed to craft a bad frame. */
juce::MemoryBlock encodeFrameHeader(std::uint32_t length, std::uint32_t magic = frameMagic);

/** A whole frame: header, then the group, then the payload. */
juce::MemoryBlock encodeFrame(std::uint32_t group, const void* payload, std::size_t payloadSize);

class FrameReader
{
public:
    /** What the reader hands out while it takes bytes. */
    class Handler
    {
    public:
        virtual ~Handler() = default;
        /** A complete body; the handler may keep the block. */
        virtual void frameReceived(juce::MemoryBlock&& body) = 0;
        /** A header whose length is 0 or negative: nothing is delivered and reading goes on. */
        virtual void emptyFrameSkipped(std::int32_t length) { juce::ignoreUnused(length); }
    };

    /** A fault after which the stream cannot be followed any more. */
    struct Error
    {
        enum class Kind
        {
            none,
            badMagic, ///< value: the word found in place of the magic
            tooLarge, ///< value: the length the header claimed
        };

        Kind kind = Kind::none;
        std::uint32_t value = 0;

        explicit operator bool() const noexcept { return kind != Kind::none; }
    };

    explicit FrameReader(std::size_t maxBodySize = defaultMaxBodySize);

    /** Takes the next bytes of the stream and hands every body they complete to the handler.
        Returns the fault that stopped the reader; once stopped, it takes no more bytes. */
    Error feed(const void* data, std::size_t size, Handler& handler);

    /** True when a frame has begun (part of a header or of a body has arrived) but is not complete. */
    bool isMidFrame() const noexcept { return headerFilled > 0 || inBody; }
    /** Bytes of the unfinished frame's header (0 to 8) and body received so far. */
    std::size_t getHeaderBytesReceived() const noexcept { return headerFilled; }
    std::size_t getBodyBytesReceived() const noexcept { return bodyFilled; }
    /** The body length of the frame being read; 0 when no body is being read. */
    std::size_t getBodyBytesExpected() const noexcept { return inBody ? bodyExpected : 0; }
    /** Bytes allocated for the unfinished body. */
    std::size_t getBufferCapacity() const noexcept { return body.getSize(); }
    std::size_t getMaxBodySize() const noexcept { return maxBodySize; }
    Error getError() const noexcept { return error; }

private:
    std::size_t takeHeader(const std::uint8_t* data, std::size_t size, Handler& handler);
    std::size_t takeBody(const std::uint8_t* data, std::size_t size, Handler& handler);

    const std::size_t maxBodySize;
    std::uint8_t header[frameHeaderSize]{};
    std::size_t headerFilled = 0;
    bool inBody = false;
    std::size_t bodyExpected = 0;
    std::size_t bodyFilled = 0;
    juce::MemoryBlock body;
    Error error;
};

} // namespace selvane::v2::CoreConnection
