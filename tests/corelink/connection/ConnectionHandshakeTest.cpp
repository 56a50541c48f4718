/*
 * Checks the opening exchange with a simulated Core. The client sends its request and waits in the
 * state handshaking; an accepting reply takes it to connected, a refusal or a timeout to failed,
 * and a reply that is too short leaves it waiting. Many tests hold back the simulator's own answer
 * with noReply and send one by hand, so that they decide what arrives and when. A link that fails
 * before the handshake is complete must not be reported to listeners as lost.
 */
#include "ConnectionTestSupport.h"

#include "support/Pump.h"

#include "coresim/TcpListener.h"

#include <gtest/gtest.h>

#include <array>

using namespace selvane::v2::CoreConnection;
using selvane::coresim::HandshakeReply;
using selvane::test::LogSince;
using selvane::test::pumpUntil;
using selvane::test::SimulatorLink;

namespace
{
// The request and its reply both travel in this group.
constexpr std::uint32_t handshakeGroup = 0;
}

TEST(CoreConnectionHandshake, TheCoreReceivesExactlyTheHandshakeFrame)
{
    LogSince log;
    SimulatorLink link(HandshakeReply::noReply);
    ASSERT_TRUE(link.connect());

    // Numbers are sent low byte first: the magic 0xC3847573, then the body length 0x0C = 12, then
    // group 0 in four bytes. The remaining eight bytes are the payload, which starts with the
    // major protocol version 3. Header and body make 8 + 12 = 20 bytes.
    const std::array<std::uint8_t, 20> expected{0x73, 0x75, 0x84, 0xC3, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const auto& received = link.client().getReceivedBytes();
    // The size must be settled first, since memcmp reads 20 bytes from both sides.
    ASSERT_EQ(received.getSize(), expected.size());
    EXPECT_EQ(std::memcmp(received.getData(), expected.data(), expected.size()), 0);
    EXPECT_EQ(link.connection.getState(), ConnectionState::handshaking);

    // The simulator's port is known only at run time, so the expected log line is put together
    // from it.
    const auto port = juce::String(link.simulator.getPort()).toStdString();
    EXPECT_TRUE(log.contains("Connecting to Core on 127.0.0.1:" + port));
    EXPECT_TRUE(log.contains("Successfully connected to Core"));
    EXPECT_TRUE(log.contains("Sent handshake request (protocol v3.0)"));
    EXPECT_TRUE(log.contains("Client connected from 127.0.0.1, initiating handshake"));
}

TEST(CoreConnectionHandshake, TheCoreAcceptsAMatchingVersion)
{
    LogSince log;
    SimulatorLink link;
    ASSERT_TRUE(link.connectAndHandshake());
    // Status 0 is the accepting answer; the refusal tests use 9.
    EXPECT_TRUE(log.contains("Received handshake response: status=0, protocol v3.0"));
    EXPECT_TRUE(log.contains("Handshake completed successfully with 127.0.0.1"));
}

TEST(CoreConnectionHandshake, AnAcceptingReplyCompletesTheHandshakeOnce)
{
    struct Case
    {
        const char* name;
        std::uint16_t coreMajor;
        std::size_t extraBytes;
    };
    // The older Core shows that the client goes by the status in the reply and does not reject a
    // differing major version itself.
    const Case cases[] = {
        {"12 bytes", 3, 0},
        {"40 bytes, the last 28 ignored", 3, 28},
        {"an older Core that accepts", 2, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogSince log;
        SimulatorLink link(HandshakeReply::noReply);
        ASSERT_TRUE(link.connect());

        HandshakeResponse reply;
        // The minor version 7 differs from the client's own 0, so the log line checked below must
        // have taken its number from the reply.
        reply.version = {c.coreMajor, 7};
        // The encoded reply is 12 bytes plus the extra ones, so the second case sends 12 + 28 =
        // 40.
        ASSERT_TRUE(link.client().sendMessage(handshakeGroup, reply.encode(c.extraBytes)));
        ASSERT_TRUE(pumpUntil([&] { return link.listener.handshakes() == 1; }));
        EXPECT_EQ(link.connection.getState(), ConnectionState::connected);
        EXPECT_TRUE(log.contains("Received handshake response: status=0, protocol v" +
                                 std::to_string(c.coreMajor) + ".7"));

        // A second reply is an ordinary group-0 message now: listeners get it, nothing completes again.
        ASSERT_TRUE(link.client().sendMessage(handshakeGroup, reply.encode(c.extraBytes)));
        ASSERT_TRUE(pumpUntil([&] { return link.listener.messages(handshakeGroup).size() == 1; }));
        EXPECT_EQ(link.listener.handshakes(), 1);
        // The whole payload is passed on, extra bytes included, because it is no longer read as a
        // reply.
        EXPECT_EQ(link.listener.messages(handshakeGroup)[0].payload.getSize(), 12 + c.extraBytes);
    }
}

TEST(CoreConnectionHandshake, ARefusalFailsTheConnectionWithoutALostConnectionCall)
{
    struct Case
    {
        const char* name;
        HandshakeReply reply;
        std::uint16_t coreMajor;
        std::string appLine;
        std::string coreLine;
    };
    // Both cases reach the client as the same status 9. The reason, an outright refusal or 3.0
    // meeting 4.0, appears only in the simulator's own log line.
    const Case cases[] = {
        {"refused outright", HandshakeReply::refuse, 3, "Handshake failed with status: 9",
         "Handshake failed with 127.0.0.1: refused by the simulator"},
        {"incompatible versions", HandshakeReply::automatic, 4, "Handshake failed with status: 9",
         "Handshake failed with 127.0.0.1: protocol v3.0 is not compatible with v4.0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogSince log;
        SimulatorLink link;
        selvane::coresim::HandshakeBehaviour behaviour;
        behaviour.reply = c.reply;
        behaviour.refusalStatus = 9;
        behaviour.coreVersion = {c.coreMajor, 0};
        // This has to come before connecting, because the simulator answers according to it once
        // the request arrives.
        link.simulator.setHandshakeBehaviour(behaviour);

        ASSERT_TRUE(link.connection.connect("127.0.0.1", link.simulator.getPort(), 5000));
        // The program closes the link itself after the refusal.
        ASSERT_TRUE(
            pumpUntil([&] { return link.simulator.getNumClients() == 1 && !link.client().isOpen(); }));
        // A loss call that was posted by mistake would arrive here, before the zero counts are
        // checked.
        ASSERT_TRUE(selvane::test::drainPostedMessages());

        EXPECT_EQ(link.connection.getState(), ConnectionState::failed);
        EXPECT_EQ(link.listener.handshakes(), 0);
        EXPECT_EQ(link.listener.losses(), 0);
        EXPECT_EQ(link.client().getHandshakeState(),
                  selvane::coresim::SimulatedClient::HandshakeState::failed);
        EXPECT_TRUE(log.contains(c.appLine));
        EXPECT_TRUE(log.contains(c.coreLine));
        EXPECT_TRUE(log.contains("Client disconnected: 127.0.0.1"));
    }
}

TEST(CoreConnectionHandshake, RepliesShorterThanTwelveBytesKeepItPending)
{
    // Twelve bytes are the least a reply may have, so 11 is the longest that is still too short.
    for (const std::size_t size : {0u, 4u, 11u})
    {
        SCOPED_TRACE(size);
        LogSince log;
        SimulatorLink link(HandshakeReply::noReply);
        ASSERT_TRUE(link.connect());

        const auto line = "Received invalid handshake response (size: " + std::to_string(size) + ")";
        ASSERT_TRUE(link.client().sendShortHandshakeReply(size));
        // A rejected reply changes no state and calls no listener, so the log line is the only
        // sign to wait for.
        ASSERT_TRUE(pumpUntil([&] { return log.contains(line); }));
        EXPECT_EQ(link.connection.getState(), ConnectionState::handshaking);
        EXPECT_EQ(link.listener.handshakes(), 0);
        EXPECT_TRUE(link.client().isOpen());

        // Still waiting: a proper reply completes it.
        ASSERT_TRUE(link.client().acceptHandshake());
        ASSERT_TRUE(pumpUntil([&] { return link.listener.handshakes() == 1; }));
        EXPECT_EQ(link.connection.getState(), ConnectionState::connected);
    }
}

TEST(CoreConnectionHandshake, TheSimulatorsShortReplySwitchLeavesItPending)
{
    LogSince log;
    // Here the simulator sends the 11-byte reply on its own when the request comes in, with no
    // step by the test.
    SimulatorLink link(HandshakeReply::shortReply);
    ASSERT_TRUE(link.connect());
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Received invalid handshake response (size: 11)"); }));
    EXPECT_EQ(link.connection.getState(), ConnectionState::handshaking);
}

TEST(CoreConnectionHandshake, MessagesBeforeTheReplyReachTheListenersFirst)
{
    SimulatorLink link(HandshakeReply::noReply);
    ASSERT_TRUE(link.connect());

    // Both messages go out ahead of the reply on the same link, so the client reads them while it
    // is still handshaking. They must be delivered then, neither dropped nor held back until the
    // handshake is done.
    ASSERT_TRUE(link.client().sendMessage(1, selvane::test::bytes("early tree change")));
    ASSERT_TRUE(link.client().sendMessage(4, selvane::test::bytes("early osc data")));
    ASSERT_TRUE(link.client().acceptHandshake());
    ASSERT_TRUE(pumpUntil([&] { return link.listener.handshakes() == 1; }));

    using Kind = selvane::test::RecordingListener::Event::Kind;
    const auto& events = link.listener.events;
    // Two messages and then the completion, in the order in which they were sent.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::message);
    EXPECT_EQ(events[0].group, 1u);
    EXPECT_EQ(selvane::test::text(events[0].payload), "early tree change");
    EXPECT_EQ(events[1].group, 4u);
    EXPECT_EQ(events[2].kind, Kind::handshakeCompleted);
}

TEST(CoreConnectionHandshake, ACoreThatNeverAnswersIsGivenUp)
{
    LogSince log;
    SimulatorLink link(HandshakeReply::noReply);
    // Set before connecting, so that it holds for the wait that follows.
    link.connection.setHandshakeTimeout(200);
    ASSERT_TRUE(link.connect());

    ASSERT_TRUE(pumpUntil([&] { return link.connection.getState() == ConnectionState::failed; }));
    ASSERT_TRUE(pumpUntil([&] { return !link.client().isOpen(); }));
    ASSERT_TRUE(selvane::test::drainPostedMessages());
    EXPECT_EQ(link.listener.losses(), 0);
    EXPECT_EQ(link.listener.handshakes(), 0);
    EXPECT_TRUE(log.contains("Core did not answer the handshake within 200 ms; closing the connection"));
}

TEST(CoreConnectionHandshake, AConnectionThatCannotBeOpenedFails)
{
    int port = 0;
    {
        selvane::coresim::TcpListener unused;
        juce::String error;
        // Port 0 lets the system choose a free port. The listener closes at the end of the block,
        // which leaves a port number where nobody is expected to answer.
        ASSERT_TRUE(unused.open("127.0.0.1", 0, error));
        port = unused.getPort();
    }
    LogSince log;
    ClientToCoreConnection connection;
    selvane::test::RecordingListener listener;
    connection.addListener(&listener);

    EXPECT_FALSE(connection.connect("127.0.0.1", port, 5000));
    EXPECT_EQ(connection.getState(), ConnectionState::failed);
    EXPECT_TRUE(log.contains("Failed to connect to 127.0.0.1:" + std::to_string(port)));
    ASSERT_TRUE(selvane::test::drainPostedMessages());
    // The failure shows in the return value, the state and the log; listeners hear nothing of it.
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FALSE(connection.sendMessage(2, selvane::test::bytes("nowhere")));
    // The listener is declared after the connection and so is destroyed first; removing it leaves
    // no pointer to it behind.
    connection.removeListener(&listener);
}
