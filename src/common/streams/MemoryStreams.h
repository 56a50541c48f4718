#pragma once

// The program's memory streams: JUCE's, with a one-byte read under our own name and an output
// stream that starts with a given first byte. Reading past the end gives 0 and never fails.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace selvane
{

class MemoryInputStream : public juce::MemoryInputStream
{
public:
    /** Reads `sourceDataSize` bytes from `sourceData`; without an internal copy the caller's
        bytes must stay valid and unchanged while the stream lives. */
    MemoryInputStream(const void* sourceData, std::size_t sourceDataSize, bool keepInternalCopyOfData);
    MemoryInputStream(const juce::MemoryBlock& sourceData, bool keepInternalCopyOfData);
    ~MemoryInputStream() override;

    /** The next byte, or 0 (and the position unchanged) at the end of the data. */
    char readNextByte() { return readByte(); }
};

class MemoryOutputStream : public juce::MemoryOutputStream
{
public:
    static constexpr std::size_t initialBlockSize = 256;

    /** A stream holding exactly `firstByte`, with room for 256 bytes before it grows. */
    explicit MemoryOutputStream(char firstByte);
    ~MemoryOutputStream() override;
};

} // namespace selvane
