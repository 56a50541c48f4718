// What the Core connection panel reads of a link: whether it is open, where it leads and on
// which port, through every stage of the link's life.

#include "ConnectionTestSupport.h"

#include "support/Pump.h"

#include "coresim/TcpListener.h"

#include <gtest/gtest.h>

using namespace selvane::v2::CoreConnection;
using selvane::coresim::HandshakeBehaviour;
using selvane::coresim::HandshakeReply;
using selvane::test::pumpUntil;
using selvane::test::SimulatorLink;

namespace
{

struct Status
{
    bool connected;
    juce::String host;
    int port;

    bool operator==(const Status&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Status& s)
{
    return out << (s.connected ? "connected" : "not connected") << " to \"" << s.host << "\" port " << s.port;
}

Status statusOf(const ClientToCoreConnection& connection)
{
    return {connection.isConnected(), getPeerHostName(connection), connection.getConnectedPort()};
}

const Status noLink{false, "", -1};

/** An IPv4 address of this machine that is not a loopback address; empty when it has none. */
juce::String ownNetworkAddress()
{
    for (const auto& address : juce::IPAddress::getAllAddresses(false))
        if (!address.isNull() && !address.toString().startsWith("127."))
            return address.toString();
    return {};
}

} // namespace

TEST(CoreConnectionStatus, OpenFromTheConnectUntilTheLinkIsClosedOrLost)
{
    SimulatorLink link(HandshakeReply::noReply);
    const auto port = link.simulator.getPort();
    EXPECT_EQ(statusOf(link.connection), noLink);

    // Open while the handshake is pending and after it completes.
    ASSERT_TRUE(link.connect());
    EXPECT_EQ(statusOf(link.connection), (Status{true, "127.0.0.1", port}));
    ASSERT_TRUE(link.client().acceptHandshake());
    ASSERT_TRUE(pumpUntil([&] { return link.listener.handshakes() == 1; }));
    EXPECT_EQ(statusOf(link.connection), (Status{true, "127.0.0.1", port}));

    // The Core closes the link: no link any more.
    link.client().close();
    ASSERT_TRUE(pumpUntil([&] { return link.listener.losses() == 1; }));
    EXPECT_EQ(statusOf(link.connection), noLink);

    // A name for this machine reads as 127.0.0.1; closing the link ends it.
    ASSERT_TRUE(link.connection.connect("localhost", port, 5000));
    EXPECT_EQ(statusOf(link.connection), (Status{true, "127.0.0.1", port}));
    link.connection.disconnect();
    EXPECT_EQ(statusOf(link.connection), noLink);

    // A link that cannot be opened leaves none behind.
    link.simulator.stop();
    EXPECT_FALSE(link.connection.connect("127.0.0.1", port, 5000));
    EXPECT_EQ(statusOf(link.connection), noLink);
}

TEST(CoreConnectionStatus, ARefusedHandshakeLeavesNoLink)
{
    SimulatorLink link;
    HandshakeBehaviour behaviour;
    behaviour.reply = HandshakeReply::refuse;
    link.simulator.setHandshakeBehaviour(behaviour);

    ASSERT_TRUE(link.connection.connect("127.0.0.1", link.simulator.getPort(), 5000));
    ASSERT_TRUE(pumpUntil([&] { return link.connection.getState() == ConnectionState::failed; }));
    EXPECT_EQ(statusOf(link.connection), noLink);
}

TEST(CoreConnectionStatus, AnOwnNetworkAddressReadsAsThisMachine)
{
    const auto address = ownNetworkAddress();
    if (address.isEmpty())
        GTEST_SKIP() << "this machine has no IPv4 address besides loopback";

    selvane::coresim::TcpListener listener;
    juce::String error;
    ASSERT_TRUE(listener.open("0.0.0.0", 0, error)) << error;
    ClientToCoreConnection connection;
    ASSERT_TRUE(connection.connect(address, listener.getPort(), 5000));
    EXPECT_EQ(statusOf(connection), (Status{true, "127.0.0.1", listener.getPort()}));
}
