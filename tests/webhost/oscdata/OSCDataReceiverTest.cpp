// The OSC data receiver against the Core simulator: the Core's OSC data reaching the page as
// "osc-data" texts, the stop message when a remote show closes or the receiver goes away, and
// the bound on the events when OSC data floods in.

#include "webhost/oscdata/OSCDataReceiver.h"

#include "bridge/support/BridgeRig.h"
#include "bridge/support/RecordingEventSink.h"
#include "corelink/sync/SyncTreeIds.h"
#include "coresim/RequestHandler.h"
#include "coresim/SimulatedMetering.h"
#include "support/LogSince.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;
using v2::CoreConnection::ClientToCoreConnection;
using v2::CoreConnection::Payload;

namespace
{

const juce::Identifier oscData{"osc-data"};

/** Counts the Core's group-4 messages beside the receiver, so a test knows they arrived. */
class OscDataCounter : public ClientToCoreConnection::Listener
{
public:
    void messageReceived(ClientToCoreConnection&, std::uint32_t group, Payload) override
    {
        if (group == 4)
            ++count;
    }
    int count = 0;
};

std::vector<juce::var> texts(std::initializer_list<const char*> list)
{
    std::vector<juce::var> result;
    for (const auto* text : list)
        result.emplace_back(juce::String::fromUTF8(text));
    return result;
}

class OscDataReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(rig.openRemote()); }

    coresim::SimulatedClient& client() { return *rig.core->getLatestClient(); }
    int stopCount() { return rig.core->getRequestHandler().getStopAllForwardingCount(client().getIndex()); }

    void sendRaw(const std::string& bytes)
    {
        ASSERT_TRUE(client().sendMessage(4, bytes.data(), bytes.size()));
    }

    /** Sends a last text and waits for it: everything sent before has been handled. */
    void settle()
    {
        rig.core->sendOscData("end /end");
        ASSERT_TRUE(pumpUntil(
            [&] { return !sink.events.empty() && sink.events.back().payload == juce::var("end /end"); }));
        sink.events.pop_back();
    }

    BridgeRig rig;
    RecordingEventSink sink;
};

} // namespace

TEST_F(OscDataReceiverTest, TheCoresOscDataBecomesOneEventWithThePayloadsText)
{
    OSCDataReceiver receiver(sink, rig.manager());

    EXPECT_EQ(rig.core->sendOscData("mod1 /selvane/source/1/x"), 1);
    ASSERT_TRUE(pumpUntil([&] { return !sink.events.empty(); }));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].id, oscData);
    EXPECT_TRUE(sink.events[0].payload.isString());
    EXPECT_EQ(sink.events[0].payload, juce::var("mod1 /selvane/source/1/x"));

    // Everything else the Core sends on the link makes no event.
    sink.clear();
    rig.core->setOscStatus(R"([{"id":"mod1"}])");
    rig.core->getMetering().sendRound(coresim::MeterPacketForm::raw);
    std::vector<juce::String> answers;
    rig.remote()->loadSnapshot("input", "A", std::nullopt,
                               [&](const juce::String& a) { answers.push_back(a); });
    rig.coreTree(syncTreeIds::mainConfig).setProperty("instanceName", "Renamed", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    settle();
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(OscDataReceiverTest, PayloadsArePassedOnAsTheirTextAndMalformedOnesAreRefused)
{
    OSCDataReceiver receiver(sink, rig.manager());
    LogSince log;

    sendRaw("");                                                  // empty: the empty text
    sendRaw("mod1 /a/b");                                         // no zero byte at the end
    sendRaw(std::string("mod2 /c\0", 8));                         // ends at a zero byte
    sendRaw("m\xC3\xBC /\xE2\x82\xAC");                           // UTF-8 passes unchanged
    sendRaw("mod3 /\xFF\xFE");                                    // not UTF-8: refused
    sendRaw(std::string(OSCDataReceiver::maxTextBytes + 1, 'a')); // too long: refused
    sendRaw(std::string(OSCDataReceiver::maxTextBytes, 'b'));     // the longest that passes
    settle();

    auto expected = texts({"", "mod1 /a/b", "mod2 /c", "m\xC3\xBC /\xE2\x82\xAC"});
    expected.emplace_back(juce::String::repeatedString("b", static_cast<int>(OSCDataReceiver::maxTextBytes)));
    EXPECT_EQ(sink.payloadsOf(oscData), expected);
    EXPECT_EQ(receiver.getNumRefused(), 2u);
    EXPECT_TRUE(log.contains("Refused OSC data of 8 bytes: it is not UTF-8 text"));
}

TEST_F(OscDataReceiverTest, ClosingTheRemoteShowSendsTheStopMessageOnceThenHearsNothing)
{
    OSCDataReceiver receiver(sink, rig.manager());
    auto& core = client();
    pumpFor(100ms); // whatever the show still had on its way to the Core has arrived
    const auto before = core.getReceivedBytes().getSize();

    rig.closeShow();
    ASSERT_TRUE(pumpUntil([&] { return stopCount() == 1; }));
    pumpFor(100ms);
    EXPECT_EQ(stopCount(), 1);

    // Exactly the 35 bytes: magic, body length 27, group 2, "osc/forwarding/stopall" and a zero.
    const auto& received = core.getReceivedBytes();
    const std::string expected = std::string("\x73\x75\x84\xC3\x1B\x00\x00\x00\x02\x00\x00\x00", 12) +
                                 "osc/forwarding/stopall" + std::string(1, '\0');
    ASSERT_GE(received.getSize(), before + 35);
    EXPECT_EQ(std::string(static_cast<const char*>(received.getData()) + received.getSize() - 35, 35),
              expected);
    EXPECT_EQ(received.getSize() - before, 35u);

    // An offline show next: nothing attaches, and closing it sends nothing to any Core.
    rig.openOffline();
    rig.closeShow();
    pumpFor(100ms);
    EXPECT_EQ(rig.core->getNumOpenClients(), 0);
    EXPECT_EQ(core.getReceivedBytes().getSize() - before, 35u);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(OscDataReceiverTest, BuiltWhileARemoteShowIsOpenItHearsAtOnceAndStopsTheCoreWhenDestroyed)
{
    auto receiver = std::make_unique<OSCDataReceiver>(sink, rig.manager());
    // A second showOpened for the same show does not make it hear each message twice.
    receiver->showOpened(*rig.remote());

    rig.core->sendOscData("mod1 /x");
    settle();
    EXPECT_EQ(sink.payloadsOf(oscData), texts({"mod1 /x"}));

    receiver.reset();
    ASSERT_TRUE(pumpUntil([&] { return stopCount() == 1; }));

    // The manager closing the show later sends nothing more: the receiver is gone.
    rig.closeShow();
    pumpFor(100ms);
    EXPECT_EQ(stopCount(), 1);
}

TEST_F(OscDataReceiverTest, TextsArrivingWhileThePageIsHiddenAreDroppedNotDeliveredLater)
{
    OSCDataReceiver receiver(sink, rig.manager());
    OscDataCounter counter;
    rig.remote()->getConnection().addListener(&counter);

    sink.visible = false;
    rig.core->sendOscData("mod1 /hidden");
    ASSERT_TRUE(pumpUntil([&] { return counter.count == 1; }));
    sink.visible = true;
    pumpFor(100ms);
    settle();
    EXPECT_TRUE(sink.events.empty());

    rig.remote()->getConnection().removeListener(&counter);
}

TEST(OscDataReceiver, OfflineTextsGoOutAtOnceUpToTheBudgetThenWaitDistinctAndBounded)
{
    BridgeRig rig;
    rig.openOffline();
    RecordingEventSink sink;
    OSCDataReceiver receiver(sink, rig.manager());
    LogSince log;

    // A flood handed in as the OSC settings bridge does, as events on the receiver, without the
    // message loop running: only the budget goes out now.
    web::EventSink& bridgeSide = receiver;
    const int flood = 1000;
    for (int i = 0; i < flood; ++i)
        bridgeSide.emitEventIfBrowserIsVisible(oscData, "mod /" + juce::String(i));
    for (int i = 0; i < 50; ++i)
        bridgeSide.emitEventIfBrowserIsVisible(oscData, "mod /20"); // already waiting: adds nothing
    constexpr auto budget = static_cast<std::size_t>(OSCDataReceiver::maxEventsPerInterval);
    constexpr auto room = OSCDataReceiver::maxWaitingTexts;
    EXPECT_EQ(sink.events.size(), budget);
    EXPECT_EQ(receiver.getNumWaiting(), room);
    EXPECT_EQ(receiver.getNumDropped(), flood - budget - room);

    // The waiting texts follow, in order, a budget per interval; then the drops are reported.
    ASSERT_TRUE(pumpUntil([&] { return receiver.getNumWaiting() == 0; }));
    ASSERT_EQ(sink.events.size(), budget + room);
    for (std::size_t i = 0; i < sink.events.size(); ++i)
        ASSERT_EQ(sink.events[i].payload, juce::var("mod /" + juce::String(static_cast<int>(i))));
    // The first drop is reported at once, the rest when the flood is over.
    EXPECT_TRUE(log.contains("OSC data came faster than the page takes it: dropped 1 texts (1 so far)"));
    EXPECT_TRUE(pumpUntil([&] { return log.contains("texts (724 so far)"); }));

    // Once quiet, a new text goes out at once again; other events pass through unchanged, and
    // a text too long for OSC is refused on this side too.
    pumpFor(200ms);
    sink.clear();
    bridgeSide.emitEventIfBrowserIsVisible(oscData, "mod /again");
    bridgeSide.emitEventIfBrowserIsVisible("data-changed", "osc");
    bridgeSide.emitEventIfBrowserIsVisible(oscData, 5);
    bridgeSide.emitEventIfBrowserIsVisible(
        oscData, juce::String::repeatedString("c", static_cast<int>(OSCDataReceiver::maxTextBytes) + 1));
    ASSERT_EQ(sink.events.size(), 3u);
    EXPECT_EQ(sink.events[0].id, oscData);
    EXPECT_EQ(sink.events[0].payload, juce::var("mod /again"));
    EXPECT_EQ(sink.events[1].id, juce::Identifier("data-changed"));
    EXPECT_EQ(sink.events[1].payload, juce::var("osc"));
    EXPECT_EQ(sink.events[2].payload, juce::var(5));
    EXPECT_EQ(receiver.getNumRefused(), 1u);
}

TEST_F(OscDataReceiverTest, AFloodFromTheCoreIsBoundedAndEveryTextIsAccountedFor)
{
    OSCDataReceiver receiver(sink, rig.manager());
    const int flood = 3000;
    for (int i = 0; i < flood; ++i)
        ASSERT_EQ(rig.core->sendOscData("mod /" + juce::String(i)), 1);
    // Each text either reached the page once or was dropped and counted; none is left waiting.
    const auto accounted = [&] { return sink.events.size() + receiver.getNumDropped(); };
    ASSERT_TRUE(pumpUntil(
        [&] { return accounted() == static_cast<std::size_t>(flood) && receiver.getNumWaiting() == 0; },
        10000ms))
        << accounted();
    pumpFor(100ms);
    EXPECT_EQ(accounted(), static_cast<std::size_t>(flood));

    // Those that reached it came in the order sent.
    const auto payloads = sink.payloadsOf(oscData);
    int last = -1;
    for (const auto& payload : payloads)
    {
        const auto number = payload.toString().fromFirstOccurrenceOf("/", false, false).getIntValue();
        ASSERT_GT(number, last);
        last = number;
    }
}
