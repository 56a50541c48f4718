#include "ConnectionTestSupport.h"

#include "support/Pump.h"

#include <gtest/gtest.h>

#include <random>

using namespace selvane::v2::CoreConnection;
using selvane::coresim::HandshakeReply;
using selvane::test::pumpUntil;
using selvane::test::SimulatorLink;

// Randomised with a fixed seed: the Core sends a stream of frames (handshake replies of any
// length and status among them), often damaged, over real TCP and then closes the link. The
// program must survive every one, deliver only what it could read whole, report the loss at most
// once and complete the handshake at most once.
TEST(CoreConnectionRandomised, DamagedStreamsFromTheCore)
{
    std::mt19937 random(424242);
    const auto randomBlock = [&random](std::size_t size)
    {
        juce::MemoryBlock block(size);
        for (std::size_t i = 0; i < size; ++i)
            static_cast<std::uint8_t*>(block.getData())[i] = static_cast<std::uint8_t>(random());
        return block;
    };

    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        SimulatorLink link(HandshakeReply::noReply);
        link.connection.setMaxBodySize(8192);
        ASSERT_TRUE(link.connect());

        juce::MemoryBlock stream;
        int framesSent = 0;
        for (auto frames = 1 + random() % 12; frames > 0; --frames)
        {
            const std::uint32_t group = random() % 3 == 0 ? 0 : random() % 8;
            auto payload = randomBlock(random() % (random() % 5 == 0 ? 9000 : 40));
            if (group == 0 && payload.getSize() > 0 && random() % 2 == 0)
                static_cast<std::uint8_t*>(payload.getData())[0] = 0; // an accepting status
            const auto frame = encodeFrame(group, payload.getData(), payload.getSize());
            stream.append(frame.getData(), frame.getSize());
            ++framesSent;
        }
        if (round % 2 == 1)
        {
            auto* data = static_cast<std::uint8_t*>(stream.getData());
            for (auto flips = 1 + random() % 3; flips > 0; --flips)
                data[random() % stream.getSize()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            if (random() % 2 == 0)
                stream.setSize(random() % stream.getSize());
        }

        // In pieces, so frames straddle the reads.
        for (std::size_t at = 0; at < stream.getSize();)
        {
            const auto piece = std::min<std::size_t>(1 + random() % 3000, stream.getSize() - at);
            link.client().sendRawBytes(
                juce::MemoryBlock(static_cast<const char*>(stream.getData()) + at, piece));
            at += piece;
        }
        link.client().close();

        // Either the loss is reported, or the program refused the handshake and closed the link itself.
        ASSERT_TRUE(pumpUntil(
            [&] {
                return link.listener.losses() == 1 || link.connection.getState() == ConnectionState::failed;
            }));
        ASSERT_TRUE(selvane::test::drainPostedMessages());
        EXPECT_LE(link.listener.losses(), 1);
        EXPECT_LE(link.listener.handshakes(), 1);
        EXPECT_LE(link.listener.messageCount(), framesSent);
        for (const auto& event : link.listener.events)
            EXPECT_LE(event.payload.getSize(), 8192u - 4u);
    }
}
