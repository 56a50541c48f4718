// The Core's OSC data on its whole way to a page: through the receiver into the bridge server's
// event stream, and a flood from the Core that the stream of a page that reads nothing survives.

#include "webhost/oscdata/OSCDataReceiver.h"
#include "webhost/support/ServerFixture.h"

#include "bridge/support/BridgeRig.h"
#include "support/LogSince.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

namespace selvane::test
{
namespace
{

using v2::CoreConnection::ClientToCoreConnection;

class OscDataCounter : public ClientToCoreConnection::Listener
{
public:
    void messageReceived(ClientToCoreConnection&, std::uint32_t group, v2::CoreConnection::Payload) override
    {
        if (group == 4)
            ++count;
    }
    int count = 0;
};

class OscDataToPage : public ServerFixture
{
protected:
    BridgeRig rig;
};

TEST_F(OscDataToPage, TheCoresTextReachesThePageAndAFloodCannotOverrunItsStream)
{
    ASSERT_TRUE(rig.openRemote());
    OSCDataReceiver receiver(*server, rig.manager());
    OscDataCounter counter;
    rig.remote()->getConnection().addListener(&counter);
    const auto stream = openStream();

    rig.core->sendOscData("mod1 /selvane/x");
    ASSERT_TRUE(pumpUntil([&] { return stream->count() >= 2; }, 10000ms));
    EXPECT_EQ(stream->getMessages()[1],
              R"({"kind":"event","eventId":"osc-data","payload":"mod1 /selvane/x"})");

    // More texts than a stream may fall behind (65536 messages), while the page reads nothing.
    stream->setPaused(true);
    const LogSince log;
    const int flood = 70000;
    for (int i = 0; i < flood; ++i)
        ASSERT_EQ(rig.core->sendOscData("mod1 /selvane/" + juce::String(i)), 1);
    ASSERT_TRUE(pumpUntil([&] { return counter.count == flood + 1; }, 30000ms)) << counter.count;
    ASSERT_TRUE(pumpUntil([&] { return receiver.getNumWaiting() == 0; }, 10000ms));

    stream->setPaused(false);
    const auto delivered = static_cast<std::size_t>(flood) - receiver.getNumDropped();
    EXPECT_TRUE(pumpUntil([&] { return stream->count() == 2 + delivered; }, 10000ms)) << stream->count();
    EXPECT_FALSE(stream->hasEnded());
    EXPECT_FALSE(log.contains("messages behind"));
    EXPECT_TRUE(log.contains("OSC data came faster than the page takes it"));

    rig.remote()->getConnection().removeListener(&counter);
}

} // namespace
} // namespace selvane::test
