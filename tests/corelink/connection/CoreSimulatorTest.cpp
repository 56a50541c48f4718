/*
 * Checks the simulated Core against real TCP clients in the same process: which handler hears a
 * message, whom a broadcast reaches, what the handshake state changes and what a stop leaves
 * behind. Both ends work asynchronously, so the tests pump until a count or state is reached
 * before they compare. Handlers and listeners are local objects and are taken off before they go
 * out of scope.
 */
#include "ConnectionTestSupport.h"

#include "support/Pump.h"

#include <gtest/gtest.h>

using namespace selvane::v2::CoreConnection;
using selvane::coresim::CoreSimulator;
using selvane::coresim::HandshakeReply;
using selvane::coresim::SimulatedClient;
using selvane::test::bytes;
using selvane::test::LogSince;
using selvane::test::pumpUntil;
using selvane::test::SimulatorLink;
using selvane::test::text;

namespace
{

// Notes what the simulator passes to it and sends replies of its own, so that a test can also tell
// from the program's end that the handler ran.
struct RecordingHandler : CoreSimulator::MessageGroupHandler
{
    void messageReceived(SimulatedClient& client, std::uint32_t group, Payload payload) override
    {
        // Group 2 with the payload "show/open" is kept as "2:show/open", so one comparison covers
        // both group and content.
        received.push_back(std::to_string(group) + ":" + std::string(payload.begin(), payload.end()));
        // Answer every request, as the Core's request handling will.
        if (group == 2)
            client.sendMessage(3, bytes("answer"));
    }
    void handshakeCompleted(SimulatedClient& client) override
    {
        ++handshakes;
        // Each handler sends its own status, so the number of group 6 messages at the program's
        // end tells how many times handlers were notified.
        client.sendMessage(6, bytes("status after handshake"));
    }
    void clientDisconnected(SimulatedClient&) override { ++disconnects; }

    std::vector<std::string> received;
    int handshakes = 0;
    int disconnects = 0;
};

} // namespace

TEST(CoreSimulator, DispatchesEachMessageGroupToItsHandler)
{
    SimulatorLink link;
    RecordingHandler requests, trees;
    link.simulator.setHandler(2, &requests);
    link.simulator.setHandler(1, &trees);
    link.simulator.setHandler(7, &trees); // one handler for two groups hears each event once

    ASSERT_TRUE(link.connectAndHandshake());
    ASSERT_TRUE(link.connection.sendMessage(1, bytes("change")));
    ASSERT_TRUE(link.connection.sendMessage(2, bytes("show/open")));
    // No handler is set for group 9: the client still records the message, but neither handler may
    // hear it.
    ASSERT_TRUE(link.connection.sendMessage(9, bytes("nobody's")));
    ASSERT_TRUE(pumpUntil([&] { return link.listener.messages(3).size() == 1; }));
    // Group 9 was sent last on the same link, so once it has arrived the two earlier messages have
    // too, and the handlers' lists can be compared.
    ASSERT_TRUE(pumpUntil([&] { return link.client().getMessages(9).size() == 1; }));

    EXPECT_EQ(requests.received, (std::vector<std::string>{"2:show/open"}));
    EXPECT_EQ(trees.received, (std::vector<std::string>{"1:change"}));
    EXPECT_EQ(requests.handshakes, 1);
    EXPECT_EQ(trees.handshakes, 1);
    // Two handlers give two status messages. Three would mean that the handler set for groups 1
    // and 7 was notified once per group.
    ASSERT_TRUE(pumpUntil([&] { return link.listener.messages(6).size() == 2; }));
    EXPECT_EQ(text(link.listener.messages(6)[0].payload), "status after handshake");

    link.connection.disconnect();
    // The handlers stay registered until both have heard the disconnect, then are removed because
    // they are destroyed before the simulator.
    ASSERT_TRUE(pumpUntil([&] { return trees.disconnects == 1 && requests.disconnects == 1; }));
    link.simulator.removeHandler(&requests);
    link.simulator.removeHandler(&trees);
}

TEST(CoreSimulator, BroadcastsReachEveryClientPastTheHandshake)
{
    CoreSimulator simulator;
    ASSERT_TRUE(simulator.start());
    ClientToCoreConnection first, second, pending;
    selvane::test::RecordingListener firstListener, secondListener, pendingListener;
    first.addListener(&firstListener);
    second.addListener(&secondListener);
    pending.addListener(&pendingListener);

    for (auto* connection : {&first, &second})
        ASSERT_TRUE(connection->connect("127.0.0.1", simulator.getPort(), 5000));
    ASSERT_TRUE(
        pumpUntil([&] { return firstListener.handshakes() == 1 && secondListener.handshakes() == 1; }));
    // Changed only after the first two handshakes are complete, so that it holds back the third
    // client alone.
    simulator.setHandshakeReply(HandshakeReply::noReply);
    ASSERT_TRUE(pending.connect("127.0.0.1", simulator.getPort(), 5000));
    // Without this wait the broadcast could run before the simulator knows the third client, and a
    // result of 2 would prove nothing about it.
    ASSERT_TRUE(pumpUntil([&] { return simulator.getNumClients() == 3; }));

    EXPECT_EQ(simulator.broadcast(4, bytes("to all")), 2);
    ASSERT_TRUE(
        pumpUntil([&] { return firstListener.messageCount() == 1 && secondListener.messageCount() == 1; }));
    // Lets calls already posted to the message thread run first, so that a message wrongly
    // delivered to the pending client has a chance to show.
    ASSERT_TRUE(selvane::test::drainPostedMessages());
    EXPECT_EQ(pendingListener.messageCount(), 0);
    // A client counts as open while its handshake is still pending, hence 3 here against 2 for the
    // broadcast.
    EXPECT_EQ(simulator.getNumOpenClients(), 3);

    for (auto& [connection, listener] :
         {std::pair{&first, &firstListener}, {&second, &secondListener}, {&pending, &pendingListener}})
        connection->removeListener(listener);
}

TEST(CoreSimulator, WarnsAboutMessagesBeforeTheHandshakeCompletes)
{
    // Created before the link, so that it covers everything the link logs.
    LogSince log;
    SimulatorLink link(HandshakeReply::noReply);
    ASSERT_TRUE(link.connect());
    ASSERT_TRUE(link.connection.sendMessage(1, bytes("too early")));
    ASSERT_TRUE(pumpUntil([&] { return link.client().getMessages(1).size() == 1; }));
    EXPECT_TRUE(log.contains("Received unexpected message group 1 during handshake from 127.0.0.1"));

    ASSERT_TRUE(link.client().acceptHandshake());
    ASSERT_TRUE(pumpUntil([&] { return link.listener.handshakes() == 1; }));
    ASSERT_TRUE(link.connection.sendMessage(1, bytes("in time")));
    ASSERT_TRUE(pumpUntil([&] { return link.client().getMessages(1).size() == 2; }));
    // The client now holds two group 1 messages, but only the one sent before the handshake
    // completed was warned about.
    EXPECT_EQ(log.count("Received unexpected message group"), 1);
}

TEST(CoreSimulator, RefusesAMalformedHandshakeRequest)
{
    LogSince log;
    CoreSimulator simulator;
    ASSERT_TRUE(simulator.start());
    juce::String error;
    // A bare socket is used so that the malformed frame is the first thing the simulator receives;
    // a connection would send its own request.
    auto socket = TcpSocket::connectTo("127.0.0.1", simulator.getPort(), 5000, error);
    ASSERT_TRUE(socket.isValid()) << error;
    const auto frame = encodeFrame(0, "abc", 3);
    ASSERT_TRUE(socket.writeAll(frame.getData(), frame.getSize()).isEmpty());

    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // The count is checked first, as there is no client 0 to ask until the simulator has
            // accepted one.
            return simulator.getNumClients() == 1 &&
                   simulator.getClient(0).getHandshakeState() == SimulatedClient::HandshakeState::failed;
        }));
    EXPECT_TRUE(log.contains("Handshake failed with 127.0.0.1: malformed handshake request of 3 bytes"));
}

TEST(CoreSimulator, StopsWithClientsConnectedAndTheProgramSeesTheLoss)
{
    SimulatorLink link;
    ASSERT_TRUE(link.connectAndHandshake());
    link.simulator.stop();
    EXPECT_FALSE(link.simulator.isRunning());
    // The simulator's own state is checked at once after the stop, while the program's end learns
    // of the loss later and has to be waited for.
    EXPECT_EQ(link.simulator.getNumOpenClients(), 0);
    ASSERT_TRUE(pumpUntil([&] { return link.listener.losses() == 1; }));
}
