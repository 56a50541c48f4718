#include "common/streams/MemoryStreams.h"

namespace selvane
{

namespace
{
// An empty view may carry a null pointer, which the internal copy would hand to memcpy.
const char noBytes = 0;
} // namespace

MemoryInputStream::MemoryInputStream(const void* sourceData, std::size_t sourceDataSize,
                                     bool keepInternalCopyOfData)
    : juce::MemoryInputStream(sourceData != nullptr ? sourceData : &noBytes, sourceDataSize,
                              keepInternalCopyOfData)
{
}

MemoryInputStream::MemoryInputStream(const juce::MemoryBlock& sourceData, bool keepInternalCopyOfData)
    : MemoryInputStream(sourceData.getData(), sourceData.getSize(), keepInternalCopyOfData)
{
}

MemoryInputStream::~MemoryInputStream() = default;

MemoryOutputStream::MemoryOutputStream(char firstByte)
    : juce::MemoryOutputStream(initialBlockSize)
{
    writeByte(firstByte);
}

MemoryOutputStream::~MemoryOutputStream() = default;

} // namespace selvane
