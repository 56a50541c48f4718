/*
 * Follows messages over a link whose handshake is done: whole and in order both ways, to several
 * listeners, and up to the different ways a link ends. The simulator plays the other end, and the
 * tests pump until the expected calls have been recorded before they look at payloads or states.
 * Where odd input must leave the link usable, a good message is sent after it and has to arrive.
 * Where a call must not happen, posted messages are drained before the count is checked.
 */
#include "ConnectionTestSupport.h"

#include "support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace selvane::v2::CoreConnection;
using selvane::test::bytes;
using selvane::test::LogSince;
using selvane::test::pumpUntil;
using selvane::test::RecordingListener;
using selvane::test::SimulatorLink;
using selvane::test::text;

namespace
{

// The generator is seeded with a fixed number, so every run sends the same bytes. Each byte is the
// low eight bits of one generated value.
juce::MemoryBlock randomBlock(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    juce::MemoryBlock block(size);
    auto* data = static_cast<std::uint8_t*>(block.getData());
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(random());
    return block;
}

} // namespace

TEST(CoreConnectionMessages, MessagesTravelBothWaysWholeAndInOrder)
{
    SimulatorLink link;
    ASSERT_TRUE(link.connectAndHandshake());

    // Small ones, an empty one and one far larger than a socket buffer, in both directions.
    const auto large = randomBlock(5 * 1024 * 1024 + 3, 1);
    ASSERT_TRUE(link.connection.sendMessage(2, bytes("request")));
    ASSERT_TRUE(link.connection.sendMessage(1, juce::MemoryBlock()));
    ASSERT_TRUE(link.connection.sendMessage(1, large));
    ASSERT_TRUE(link.client().sendMessage(5, bytes("meters")));
    ASSERT_TRUE(link.client().sendMessage(3, juce::MemoryBlock()));
    ASSERT_TRUE(link.client().sendMessage(6, large));

    // Three messages were sent here, but the simulator also keeps the handshake request, which
    // makes four.
    ASSERT_TRUE(pumpUntil([&] { return link.client().getMessages().size() == 4; }));
    const auto& atCore = link.client().getMessages();
    EXPECT_EQ(atCore[0].group, 0u); // the handshake request
    EXPECT_EQ(atCore[1].group, 2u);
    EXPECT_EQ(text(atCore[1].payload), "request");
    EXPECT_EQ(atCore[2].group, 1u);
    EXPECT_EQ(atCore[2].payload.getSize(), 0u);
    EXPECT_TRUE(atCore[3].payload == large);

    ASSERT_TRUE(pumpUntil([&] { return link.listener.messageCount() == 3; }));
    const auto& events = link.listener.events;
    // The completed handshake is events[0], so the messages start at index 1 and there is one
    // event more than messageCount() gives.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].group, 5u);
    EXPECT_EQ(text(events[1].payload), "meters");
    EXPECT_EQ(events[2].group, 3u);
    EXPECT_EQ(events[2].payload.getSize(), 0u); // a body of exactly 4 bytes: empty payload
    EXPECT_EQ(events[3].group, 6u);
    EXPECT_TRUE(events[3].payload == large);
}

TEST(CoreConnectionMessages, ABodyTooShortForAGroupIsDroppedAndTheLinkGoesOn)
{
    LogSince log;
    SimulatorLink link;
    ASSERT_TRUE(link.connectAndHandshake());

    // Three bytes cannot hold the four-byte group number, so there is no group to deliver the
    // message to.
    ASSERT_TRUE(link.client().sendShortBody(3));
    ASSERT_TRUE(link.client().sendMessage(4, bytes("after")));
    // The arrival of this message shows that the short body was read to its end and the next
    // header was found in the right place.
    ASSERT_TRUE(pumpUntil([&] { return link.listener.messageCount() == 1; }));

    EXPECT_EQ(text(link.listener.messages(4).at(0).payload), "after");
    EXPECT_EQ(link.listener.losses(), 0);
    EXPECT_EQ(link.connection.getState(), ConnectionState::connected);
    EXPECT_TRUE(log.contains("Received message with size 3 which is smaller than the header size 4"));
}

TEST(CoreConnectionMessages, FramesWithoutABodyDeliverNothing)
{
    LogSince log;
    SimulatorLink link;
    ASSERT_TRUE(link.connectAndHandshake());

    ASSERT_TRUE(link.client().sendRawBytes(encodeFrameHeader(0)));
    // Read as a signed 32-bit number, 0xFFFFFFF0 is -16 (2^32 - 16 wraps round). It therefore
    // counts as a frame without a body and is not refused for exceeding the size limit, which
    // would close the link.
    ASSERT_TRUE(link.client().sendRawBytes(encodeFrameHeader(0xFFFFFFF0u)));
    ASSERT_TRUE(link.client().sendMessage(4, bytes("after")));
    ASSERT_TRUE(pumpUntil([&] { return link.listener.messageCount() == 1; }));

    EXPECT_EQ(text(link.listener.messages(4).at(0).payload), "after");
    EXPECT_EQ(link.listener.losses(), 0);
    EXPECT_TRUE(log.contains("has the length -16; nothing delivered"));
}

TEST(CoreConnectionMessages, AGroupZeroMessageAfterTheHandshakeGoesToTheListeners)
{
    SimulatorLink link;
    ASSERT_TRUE(link.connectAndHandshake());
    // The handshake reply uses this group too, but once the state is connected, a message in it is
    // no longer taken for a reply.
    ASSERT_TRUE(link.client().sendMessage(0, bytes("late")));
    ASSERT_TRUE(pumpUntil([&] { return link.listener.messages(0).size() == 1; }));
    EXPECT_EQ(link.listener.handshakes(), 1);
    EXPECT_EQ(link.connection.getState(), ConnectionState::connected);
}

TEST(CoreConnectionMessages, ListenersAreCalledOnceEachInTheOrderTheyWereAdded)
{
    SimulatorLink link;
    std::vector<std::string> calls;
    struct Named : RecordingListener
    {
    };
    Named first, second;
    first.onMessage = [&](std::uint32_t) { calls.push_back("first"); };
    second.onMessage = [&](std::uint32_t) { calls.push_back("second"); };

    link.connection.addListener(&first);
    link.connection.addListener(&second);
    link.connection.addListener(&first); // a second add changes nothing
    // A null listener is ignored, so the calls below do not trip over it.
    link.connection.addListener(nullptr);
    ASSERT_TRUE(link.connectAndHandshake());
    ASSERT_TRUE(link.client().sendMessage(4, bytes("one")));
    // The second listener is called last, so once it has the message the first has been called
    // too.
    ASSERT_TRUE(pumpUntil([&] { return second.messageCount() == 1; }));

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first.handshakes(), 1);
    // Both listeners are declared after link and are destroyed before it, so they must be taken
    // off while they still exist.
    link.connection.removeListener(&first);
    link.connection.removeListener(&second);
}

TEST(CoreConnectionMessages, ListenersMayRemoveListenersDuringACall)
{
    SimulatorLink link;
    RecordingListener first, second, third;
    // The first removes itself and the second; the third is still called.
    first.onMessage = [&](std::uint32_t)
    {
        link.connection.removeListener(&first);
        link.connection.removeListener(&second);
    };
    link.connection.addListener(&first);
    link.connection.addListener(&second);
    link.connection.addListener(&third);
    ASSERT_TRUE(link.connectAndHandshake());

    ASSERT_TRUE(link.client().sendMessage(4, bytes("one")));
    ASSERT_TRUE(link.client().sendMessage(4, bytes("two")));
    // The third listener gets both messages, so the wait covers the round with the removals and
    // the one after it.
    ASSERT_TRUE(pumpUntil([&] { return third.messageCount() == 2; }));
    EXPECT_EQ(first.messageCount(), 1);
    // The second was removed before its turn in the first round, so the removal already counts
    // within the round that is running.
    EXPECT_EQ(second.messageCount(), 0);
    link.connection.removeListener(&third);
}

TEST(CoreConnectionMessages, AListenerMayDestroyTheConnectionInsideACall)
{
    selvane::coresim::CoreSimulator simulator;
    ASSERT_TRUE(simulator.start());
    auto connection = std::make_unique<ClientToCoreConnection>();
    RecordingListener destroyer, later;
    // The connection is destroyed while it is calling its listeners, so after this call returns it
    // must not touch its own members or go on to the next listener.
    destroyer.onMessage = [&](std::uint32_t) { connection.reset(); };
    connection->addListener(&destroyer);
    connection->addListener(&later);
    ASSERT_TRUE(connection->connect("127.0.0.1", simulator.getPort(), 5000));
    ASSERT_TRUE(pumpUntil([&] { return destroyer.handshakes() == 1; }));

    auto& client = *simulator.getLatestClient();
    ASSERT_TRUE(client.sendMessage(4, bytes("one")));
    // This message may already have been received when the first is handled, and it must not be
    // delivered after the connection is gone.
    ASSERT_TRUE(client.sendMessage(4, bytes("two")));
    ASSERT_TRUE(pumpUntil([&] { return connection == nullptr; }));
    // Destroying the connection closes its socket, which the simulator sees as the client leaving.
    ASSERT_TRUE(pumpUntil([&] { return !client.isOpen(); }));
    ASSERT_TRUE(selvane::test::drainPostedMessages());

    EXPECT_EQ(destroyer.messageCount(), 1);
    // This listener comes after the destroyer in the order of adding, so the round was broken off
    // before its turn.
    EXPECT_EQ(later.messageCount(), 0);
    EXPECT_EQ(destroyer.losses(), 0);
}

TEST(CoreConnectionMessages, ACoreThatClosesTheLinkIsReportedLostOnce)
{
    SimulatorLink link;
    ASSERT_TRUE(link.connectAndHandshake());
    link.client().close();
    ASSERT_TRUE(pumpUntil([&] { return link.listener.losses() == 1; }));
    // Pumping on after the first report would bring in a second one, if there were any.
    ASSERT_TRUE(selvane::test::drainPostedMessages());
    EXPECT_EQ(link.listener.losses(), 1);
    EXPECT_EQ(link.connection.getState(), ConnectionState::disconnected);
}

TEST(CoreConnectionMessages, DisconnectingClosesTheLinkWithoutACall)
{
    LogSince log;
    SimulatorLink link;
    ASSERT_TRUE(link.connectAndHandshake());
    // Messages already under way when the program disconnects are dropped.
    ASSERT_TRUE(link.client().sendMessage(4, bytes("in flight")));
    // Nothing is pumped between the send and this call, so the message has not reached the
    // listener yet, and from here on it must not.
    link.connection.disconnect();
    ASSERT_TRUE(pumpUntil([&] { return !link.client().isOpen(); }));
    ASSERT_TRUE(selvane::test::drainPostedMessages());

    EXPECT_EQ(link.listener.losses(), 0);
    EXPECT_EQ(link.listener.messageCount(), 0);
    EXPECT_FALSE(link.connection.sendMessage(2, bytes("after")));
    // A disconnect that the program asked for is no fault, so nothing is logged as an error.
    EXPECT_EQ(log.count("ERROR"), 0);
}

TEST(CoreConnectionMessages, ConnectingAgainReplacesTheOldLink)
{
    SimulatorLink link;
    ASSERT_TRUE(link.connectAndHandshake());
    // Taken before the second connect, so that the old link can still be watched once a newer
    // client exists.
    auto& firstClient = link.client();

    ASSERT_TRUE(link.connection.connect("127.0.0.1", link.simulator.getPort(), 5000));
    // The listener stays registered across the reconnect, so it counts a second handshake.
    ASSERT_TRUE(pumpUntil([&] { return link.listener.handshakes() == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return !firstClient.isOpen(); }));
    ASSERT_TRUE(selvane::test::drainPostedMessages());
    // Replacing a link is the program's own doing, so the end of the old one is not reported as a
    // loss.
    EXPECT_EQ(link.listener.losses(), 0);
    EXPECT_EQ(link.simulator.getNumOpenClients(), 1);
}
