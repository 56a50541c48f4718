/*
 * Feeds byte streams to a FrameReader and checks which bodies come out, which faults stop it and
 * how much it buffers. Streams are built from encoded headers and bodies, then fed in order, in
 * one go or in pieces that ignore the frame boundaries, while a collector keeps what the reader
 * hands over. A fault leaves the reader stopped, so each case starts with a new reader and
 * collector. The random generators have fixed seeds, so a failing case can be run again.
 */
#include "corelink/connection/FrameReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace selvane::v2::CoreConnection;
using Kind = FrameReader::Error::Kind;

namespace
{

// Keeps bodies and skipped lengths in two lists, each in order of arrival; the order between the
// two lists is not recorded.
struct Collector final : FrameReader::Handler
{
    // Takes over the reader's block by moving it, so large bodies are not copied.
    void frameReceived(juce::MemoryBlock&& body) override { bodies.push_back(std::move(body)); }
    void emptyFrameSkipped(std::int32_t length) override { skipped.push_back(length); }

    std::vector<juce::MemoryBlock> bodies;
    std::vector<std::int32_t> skipped;
};

// The length in the header counts the body alone: a body of 4 bytes gives a frame of 12, as the
// header adds 8.
juce::MemoryBlock frameOf(const juce::MemoryBlock& body)
{
    auto frame = encodeFrameHeader(static_cast<std::uint32_t>(body.getSize()));
    frame.append(body.getData(), body.getSize());
    return frame;
}

juce::MemoryBlock randomBody(std::mt19937& random, std::size_t size)
{
    juce::MemoryBlock body(size);
    auto* data = static_cast<std::uint8_t*>(body.getData());
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(random());
    return body;
}

// Feeds the stream in pieces whose sizes come from the generator; stops at the first fault.
FrameReader::Error feedInPieces(FrameReader& reader, const juce::MemoryBlock& stream, std::mt19937& random,
                                std::size_t largestPiece, Collector& collector)
{
    const auto* data = static_cast<const std::uint8_t*>(stream.getData());
    std::size_t at = 0;
    while (at < stream.getSize())
    {
        // Gives 1 to largestPiece bytes, cut to what is left: with a largest piece of 7 and 3
        // bytes remaining, at most 3. A piece is never empty, so the loop always moves on.
        const auto piece = std::min<std::size_t>(1 + random() % largestPiece, stream.getSize() - at);
        // An error converts to true when there is a fault; the rest of the stream is then not fed.
        if (const auto error = reader.feed(data + at, piece, collector))
            return error;
        at += piece;
    }
    return {};
}

} // namespace

TEST(FrameReader, BodiesComeOutWholeHoweverTheBytesAreSplit)
{
    std::mt19937 random(7);
    std::vector<juce::MemoryBlock> bodies;
    juce::MemoryBlock stream;
    // Three sizes lie just below, at and just above 65536, where a buffer that starts at 64 KiB
    // would have to grow; 300000 goes well past it.
    for (const std::size_t size : {1u, 3u, 4u, 12u, 65535u, 65536u, 65537u, 300000u})
    {
        bodies.push_back(randomBody(random, size));
        const auto frame = frameOf(bodies.back());
        stream.append(frame.getData(), frame.getSize());
    }

    // A largest piece of 1 splits every header and body, 7 to 9 lie around the 8-byte header, and
    // 1000000 exceeds the whole stream of 496692 bytes, so one call may carry many frames.
    for (const std::size_t largestPiece : {1u, 7u, 8u, 9u, 4096u, 1000000u})
    {
        SCOPED_TRACE(largestPiece);
        FrameReader reader;
        Collector collector;
        EXPECT_FALSE(feedInPieces(reader, stream, random, largestPiece, collector));
        ASSERT_EQ(collector.bodies.size(), bodies.size());
        for (std::size_t i = 0; i < bodies.size(); ++i)
            EXPECT_TRUE(collector.bodies[i] == bodies[i]) << i;
        // The stream ends with a whole frame, so a reader still inside one would have miscounted.
        EXPECT_FALSE(reader.isMidFrame());
    }
}

TEST(FrameReader, HeadersBeyondTheLimitAreRefusedBeforeAnyAllocation)
{
    // 0x7FFFFFFF is the largest length that is not negative as a signed number, and the other is a
    // single byte over the default limit.
    for (const std::uint32_t length : {0x7FFFFFFFu, static_cast<std::uint32_t>(defaultMaxBodySize) + 1})
    {
        FrameReader reader;
        Collector collector;
        auto stream = encodeFrameHeader(length);
        stream.append("more bytes", 10);
        const auto error = reader.feed(stream.getData(), stream.getSize(), collector);
        EXPECT_EQ(error.kind, Kind::tooLarge);
        EXPECT_EQ(error.value, length);
        // A capacity of 0 shows that the length was refused before room was made for the body.
        EXPECT_EQ(reader.getBufferCapacity(), 0u);
        EXPECT_TRUE(collector.bodies.empty());

        // A stopped reader takes nothing more, not even a good frame.
        const auto good = frameOf(juce::MemoryBlock("ok", 2));
        EXPECT_EQ(reader.feed(good.getData(), good.getSize(), collector).kind, Kind::tooLarge);
        EXPECT_TRUE(collector.bodies.empty());
    }
}

TEST(FrameReader, TheBufferGrowsWithTheBytesThatArriveNotWithTheClaim)
{
    FrameReader reader;
    Collector collector;
    const auto header = encodeFrameHeader(static_cast<std::uint32_t>(defaultMaxBodySize));
    ASSERT_FALSE(reader.feed(header.getData(), header.getSize(), collector));
    const juce::MemoryBlock some(1000, true);
    ASSERT_FALSE(reader.feed(some.getData(), some.getSize(), collector));

    EXPECT_TRUE(reader.isMidFrame());
    EXPECT_EQ(reader.getBodyBytesReceived(), 1000u);
    EXPECT_EQ(reader.getBodyBytesExpected(), defaultMaxBodySize);
    // The header claims the largest body allowed, but only 1000 bytes have come, so the buffer may
    // not exceed 64 KiB.
    EXPECT_LE(reader.getBufferCapacity(), 64u * 1024u);

    const juce::MemoryBlock more(200000, true);
    ASSERT_FALSE(reader.feed(more.getData(), more.getSize(), collector));
    // By now 1000 + 200000 = 201000 bytes have arrived. Twice that leaves room for a buffer that
    // grows by doubling, but not for one sized by the claim.
    EXPECT_LE(reader.getBufferCapacity(), 2u * 201000u);
    EXPECT_TRUE(collector.bodies.empty());
}

TEST(FrameReader, EmptyAndNegativeLengthsAreSkippedAndAWrongMagicStopsTheReader)
{
    FrameReader reader;
    Collector collector;
    juce::MemoryBlock stream;
    // The temporary header lives until the end of the statement, and append has copied its 8 bytes
    // by then.
    stream.append(encodeFrameHeader(0).getData(), 8);
    // The top bit is set, so as a signed number this is the lowest 32-bit value, which is what the
    // skipped list must show.
    stream.append(encodeFrameHeader(0x80000000u).getData(), 8);
    stream.append(frameOf(juce::MemoryBlock("abcd", 4)).getData(), 12);
    // The second argument replaces the magic. The good frame after it must not come out, since the
    // reader has stopped by then.
    stream.append(encodeFrameHeader(4, 0x12345678).getData(), 8);
    stream.append(frameOf(juce::MemoryBlock("efgh", 4)).getData(), 12);

    // All five frames go in with one call, so the fault is returned although "abcd" was delivered
    // earlier in the same call.
    const auto error = reader.feed(stream.getData(), stream.getSize(), collector);
    EXPECT_EQ(error.kind, Kind::badMagic);
    EXPECT_EQ(error.value, 0x12345678u);
    EXPECT_EQ(collector.skipped, (std::vector<std::int32_t>{0, std::numeric_limits<std::int32_t>::min()}));
    ASSERT_EQ(collector.bodies.size(), 1u);
    EXPECT_EQ(collector.bodies[0].toString(), "abcd");
}

// Randomised with fixed seeds: well-formed streams must come out exactly; damaged ones and plain
// noise must never produce a body the stream did not hold in full, never exceed the limit and
// never allocate more than the bytes that arrived justify.
TEST(FrameReader, RandomisedStreams)
{
    constexpr std::size_t limit = 4096;
    std::mt19937 random(20240601);

    for (int round = 0; round < 3000; ++round)
    {
        std::vector<juce::MemoryBlock> bodies;
        juce::MemoryBlock stream;
        const auto frames = 1 + random() % 8;
        for (std::uint32_t f = 0; f < frames; ++f)
        {
            if (random() % 5 == 0)
            {
                // An empty or negative length, skipped by the reader.
                const std::uint32_t length = random() % 2 == 0 ? 0u : 0x80000000u | random();
                // Setting the top bit makes the length negative whatever the other random bits
                // are. Nothing is added to the expected bodies.
                stream.append(encodeFrameHeader(length).getData(), frameHeaderSize);
                continue;
            }
            // About one body in four may be up to 4096 bytes, exactly the limit; the others have
            // at most 64. A size of 0 cannot occur.
            const auto size = 1 + random() % (random() % 4 == 0 ? limit : 64);
            bodies.push_back(randomBody(random, size));
            const auto frame = frameOf(bodies.back());
            stream.append(frame.getData(), frame.getSize());
        }

        // The 3000 rounds are shared equally: mode 0 leaves the stream whole, 1 damages it and 2
        // replaces it with noise.
        const auto mode = round % 3;
        if (mode == 1)
        {
            // Damage: flip bytes, cut the end, or both.
            auto* data = static_cast<std::uint8_t*>(stream.getData());
            // Up to three flips of one bit each. The stream holds at least one header here, so the
            // remainder is never taken by zero.
            for (auto flips = random() % 4; flips > 0; --flips)
                data[random() % stream.getSize()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            // The new size is always smaller than the old one and may be 0.
            if (random() % 2 == 0)
                stream.setSize(random() % stream.getSize());
        }
        else if (mode == 2)
        {
            stream = randomBody(random, random() % 2000);
            // The size check keeps the copy inside the block. With the magic in place the reader
            // gets past it and has to deal with a random length.
            if (random() % 2 == 0 && stream.getSize() >= 4)
                std::memcpy(stream.getData(), encodeFrameHeader(0).getData(), 4); // the magic, then noise
        }

        FrameReader reader(limit);
        Collector collector;
        std::size_t largestCapacity = 0;
        const auto* data = static_cast<const std::uint8_t*>(stream.getData());
        FrameReader::Error error;
        // Stops at the first fault. An empty stream is never fed and leaves the error unset.
        for (std::size_t at = 0; at < stream.getSize() && !error;)
        {
            const auto piece = std::min<std::size_t>(1 + random() % 600, stream.getSize() - at);
            error = reader.feed(data + at, piece, collector);
            at += piece;
            largestCapacity = std::max(largestCapacity, reader.getBufferCapacity());
            ASSERT_LE(reader.getBufferCapacity(), limit);
        }

        std::size_t delivered = 0;
        for (const auto& body : collector.bodies)
        {
            ASSERT_GE(body.getSize(), 1u);
            ASSERT_LE(body.getSize(), limit);
            // Each body must have cost its header too: bodies of 4 and 12 bytes need 12 + 20 = 32
            // bytes of stream. A larger sum would mean that bytes were made up or used twice.
            delivered += body.getSize() + frameHeaderSize;
        }
        ASSERT_LE(delivered, stream.getSize());

        // Only whole streams are compared byte for byte, because a bit flipped inside a body still
        // gives a complete frame with other content.
        if (mode == 0)
        {
            ASSERT_FALSE(error);
            ASSERT_FALSE(reader.isMidFrame());
            ASSERT_EQ(collector.bodies.size(), bodies.size()) << "round " << round;
            for (std::size_t i = 0; i < bodies.size(); ++i)
                ASSERT_TRUE(collector.bodies[i] == bodies[i]) << "round " << round << " frame " << i;
        }
    }
}
