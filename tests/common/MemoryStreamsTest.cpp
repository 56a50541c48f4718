/*
 * Checks the edges of the memory streams: reads past the end, borrowed against copied input, and
 * the byte an output stream is constructed with. Input streams are built over small arrays, read
 * to their end and then asked for position and exhaustion, while the output stream is compared
 * byte by byte.
 */
#include "common/streams/MemoryStreams.h"

#include <gtest/gtest.h>

#include <array>

using selvane::MemoryInputStream;
using selvane::MemoryOutputStream;

TEST(MemoryInputStream, ReadsByteByByteAndGivesZeroPastTheEnd)
{
    MemoryInputStream empty(nullptr, 0, false);
    EXPECT_EQ(empty.readNextByte(), 0);
    EXPECT_TRUE(empty.isExhausted());
    EXPECT_EQ(empty.getPosition(), 0);

    const std::array<char, 2> bytes{0x08, 0x05};
    MemoryInputStream stream(bytes.data(), bytes.size(), false);
    EXPECT_EQ(stream.readNextByte(), 8);
    EXPECT_EQ(stream.readNextByte(), 5);
    EXPECT_EQ(stream.readNextByte(), 0);
    EXPECT_EQ(stream.getPosition(), 2);
    EXPECT_TRUE(stream.isExhausted());

    // A short float read gives 0 and ends the data.
    const std::array<char, 3> three{1, 2, 3};
    // A float needs four bytes and only three are there, so no partial value is built from them.
    MemoryInputStream shortStream(three.data(), three.size(), false);
    EXPECT_EQ(shortStream.readFloat(), 0.0f);
    EXPECT_TRUE(shortStream.isExhausted());
}

TEST(MemoryInputStream, ReadsTheCallersBytesOrItsOwnCopy)
{
    std::array<char, 1> buffer{1};
    MemoryInputStream inPlace(buffer.data(), buffer.size(), false);
    MemoryInputStream copied(buffer.data(), buffer.size(), true);
    // Changing the buffer after both streams exist tells them apart: the borrowing stream sees 7,
    // the copying one keeps 1. A borrowed buffer must outlive its stream.
    buffer[0] = 7;
    EXPECT_EQ(inPlace.readNextByte(), 7);
    EXPECT_EQ(copied.readNextByte(), 1);

    // An empty block with a copy: nothing to read, nothing copied.
    MemoryInputStream fromEmptyBlock(juce::MemoryBlock(), true);
    EXPECT_EQ(fromEmptyBlock.readNextByte(), 0);
    EXPECT_EQ(fromEmptyBlock.getTotalLength(), 0);
}

TEST(MemoryOutputStream, StartsWithItsFirstByte)
{
    MemoryOutputStream stream(2);
    ASSERT_EQ(stream.getDataSize(), 1u);
    EXPECT_EQ(stream.getPosition(), 1);
    EXPECT_EQ(static_cast<const char*>(stream.getData())[0], 2);

    // The four bytes follow the constructor's byte, giving a size of 1 + 4 = 5 with the integer at
    // indexes 1 to 4.
    stream.writeInt(0x01020304);
    ASSERT_EQ(stream.getDataSize(), 5u);
    const auto* data = static_cast<const std::uint8_t*>(stream.getData());
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(data[1], 4); // little-endian
    EXPECT_EQ(data[4], 1);
}
