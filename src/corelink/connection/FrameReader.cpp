/*
 * Cuts a byte stream into frame bodies and builds the frames that go the other way. `feed`
 * switches between `takeHeader` and `takeBody`, each of which takes the bytes it can use and
 * returns their count, so one call may finish several frames or only part of one. What is
 * unfinished stays in the reader's fields until the next call. A fault is kept for good, and
 * `feed` then takes nothing more.
 */
#include "corelink/connection/FrameReader.h"

#include "corelink/connection/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace selvane::v2::CoreConnection
{

namespace
{

// The first allocation for a body; larger bodies grow as their bytes arrive.
constexpr std::size_t initialBodyAllocation = 64 * 1024;

} // namespace

using namespace LittleEndian;

juce::MemoryBlock encodeFrameHeader(std::uint32_t length, std::uint32_t magic)
{
    juce::MemoryBlock block(frameHeaderSize);
    auto* bytes = static_cast<std::uint8_t*>(block.getData());
    writeUint32(bytes, magic);
    writeUint32(bytes + 4, length);
    return block;
}

juce::MemoryBlock encodeFrame(std::uint32_t group, const void* payload, std::size_t payloadSize)
{
    juce::MemoryBlock block(frameHeaderSize + 4 + payloadSize);
    auto* bytes = static_cast<std::uint8_t*>(block.getData());
    writeUint32(bytes, frameMagic);
    writeUint32(bytes + 4, static_cast<std::uint32_t>(4 + payloadSize));
    writeUint32(bytes + 8, group);
    if (payloadSize > 0)
        std::memcpy(bytes + 12, payload, payloadSize);
    return block;
}

// The length field is a signed 32-bit number, so a cap above 0x7FFFFFFF could never be reached.
FrameReader::FrameReader(std::size_t maxBodySize_)
    : maxBodySize(std::min<std::size_t>(maxBodySize_, 0x7FFFFFFF))
{
}

FrameReader::Error FrameReader::feed(const void* data, std::size_t size, Handler& handler)
{
    auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0 && !error)
    {
        const auto taken = inBody ? takeBody(bytes, size, handler) : takeHeader(bytes, size, handler);
        bytes += taken;
        size -= taken;
    }
    return error;
}

std::size_t FrameReader::takeHeader(const std::uint8_t* data, std::size_t size, Handler& handler)
{
    const auto count = std::min(size, frameHeaderSize - headerFilled);
    std::memcpy(header + headerFilled, data, count);
    headerFilled += count;
    if (headerFilled < frameHeaderSize)
        return count;

    headerFilled = 0;
    const auto magic = readUint32(header);
    if (magic != frameMagic)
    {
        error = {Error::Kind::badMagic, magic};
        return count;
    }

    const auto rawLength = readUint32(header + 4);
    const auto length = static_cast<std::int32_t>(rawLength);
    // Only the 8 header bytes are consumed, so the next byte starts a new header. A length of
    // 0xFFFFFFFF arrives here as -1.
    if (length <= 0)
    {
        handler.emptyFrameSkipped(length);
        return count;
    }
    if (static_cast<std::size_t>(length) > maxBodySize)
    {
        error = {Error::Kind::tooLarge, rawLength};
        return count;
    }

    inBody = true;
    bodyExpected = static_cast<std::size_t>(length);
    bodyFilled = 0;
    body.setSize(std::min(bodyExpected, initialBodyAllocation), false);
    return count;
}

std::size_t FrameReader::takeBody(const std::uint8_t* data, std::size_t size, Handler& handler)
{
    const auto count = std::min(size, bodyExpected - bodyFilled);
    // A 200000-byte body fed in pieces of 65536 bytes gets a buffer of 65536, then 131072, then
    // 200000 bytes, as the doubling stops at the expected length.
    if (bodyFilled + count > body.getSize())
        body.setSize(std::min(bodyExpected, std::max(bodyFilled + count, body.getSize() * 2)), false);
    std::memcpy(static_cast<std::uint8_t*>(body.getData()) + bodyFilled, data, count);
    bodyFilled += count;

    if (bodyFilled == bodyExpected)
    {
        // The reader is back in its header state before the handler runs. The swap hands the
        // buffer over without copying it and leaves `body` empty for the next frame.
        inBody = false;
        bodyExpected = 0;
        bodyFilled = 0;
        juce::MemoryBlock complete;
        complete.swapWith(body);
        handler.frameReceived(std::move(complete));
    }
    return count;
}

} // namespace selvane::v2::CoreConnection
