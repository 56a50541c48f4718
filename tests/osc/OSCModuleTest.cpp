/*
 * Tests one OSC module over real loopback sockets, and the small followers that report changes of
 * the main OSC settings. setPort() closes the socket at once and leaves opening to a timer, so the
 * tests check the closed state directly and pump the message loop until the module is idle. An
 * open module offers each message to its always-on handler and, while enabled, to the ordinary
 * handlers in turn until one consumes it. The recording handlers show who was asked and in which
 * order.
 */
#include "osc/module/MainOscFollowers.h"
#include "osc/support/OscTestSupport.h"

#include "model/osc/OscReaders.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;
using namespace selvane::test::oscwire;

namespace
{

/** Consumes exactly one address. */
class ConsumeOne : public RecordingHandler
{
public:
    explicit ConsumeOne(std::string addressToConsume)
        : consumed(std::move(addressToConsume))
    {
    }

    bool handle(std::string_view address, const juce::OSCMessage& message) override
    {
        // The base class records the message first, so a consumed address shows up in the list
        // too. Its own result is ignored.
        RecordingHandler::handle(address, message);
        return address == consumed;
    }

private:
    std::string consumed;
};

// Call it only while the module is connected: std::get throws std::bad_variant_access for any
// other status.
juce::Time lastMessageTime(const OSCModule& module)
{
    return std::get<OSCModule::Connected>(module.getStatus()).lastMessageTime;
}

} // namespace

TEST(OSCModule, NeverGivenAPortStaysIdleAndClosed)
{
    OSCModule module;
    // Without a port there is nothing to open, so the status is idle here and not an open error.
    EXPECT_TRUE(isIdle(module));
    EXPECT_FALSE(module.isWaitingToOpen());
    EXPECT_STREQ(statusText(module.getStatus()), "idle");
}

TEST(OSCModule, OpensOneIntervalAfterSetPortAndReportsTheLastMessageTime)
{
    OSCModule module;
    module.setEnabled(true);
    module.setBindAddress("127.0.0.1");
    const auto port = freePort();
    module.setPort(port);
    EXPECT_TRUE(isPortOpenError(module)) << "closed until the first attempt";
    EXPECT_STREQ(statusText(module.getStatus()), "portOpenError");

    // The message loop has to run for this, as the opening attempt is made by a timer and not by
    // setPort().
    ASSERT_TRUE(pumpUntil([&] { return isIdle(module); }));
    EXPECT_FALSE(module.isWaitingToOpen());

    Sender sender;
    // The clock is read on both sides of the message and the reported time must lie between the
    // two; equal values are allowed because juce::Time counts whole milliseconds.
    const auto before = juce::Time::getCurrentTime();
    ASSERT_TRUE(sender.send(port, message("/anything", {f32(1.0f)})));
    ASSERT_TRUE(pumpUntil([&] { return isConnected(module); }));
    const auto after = juce::Time::getCurrentTime();
    EXPECT_STREQ(statusText(module.getStatus()), "connected");
    EXPECT_GE(lastMessageTime(module), before);
    EXPECT_LE(lastMessageTime(module), after);
}

TEST(OSCModule, APortHeldByAnotherSocketIsRetriedUntilItIsFree)
{
    PortHolder holder;
    ASSERT_GT(holder.port(), 0);

    OSCModule module;
    module.setEnabled(true);
    module.setBindAddress("127.0.0.1");
    module.setPort(holder.port());

    // Two failures show that the module goes on trying; one would only show the first attempt.
    ASSERT_TRUE(pumpUntil([&] { return module.getFailedOpenAttempts() >= 2; }));
    EXPECT_TRUE(isPortOpenError(module));
    EXPECT_TRUE(module.isWaitingToOpen());

    holder.release();
    ASSERT_TRUE(pumpUntil([&] { return isIdle(module); }));

    // Handlers can also be added after the port has opened. The reference stays valid once the
    // module owns the handler, because moving a unique_ptr does not move the object.
    auto recorder = std::make_unique<RecordingHandler>();
    auto& seen = *recorder;
    module.addHandler(std::move(recorder));
    Sender sender;
    ASSERT_TRUE(sender.send(module.getPort(), message("/now/open")));
    ASSERT_TRUE(pumpUntil([&] { return seen.count() == 1; }));
}

TEST(OSCModule, ClosingWithANegativePortFreesThePortAndStopsRetrying)
{
    OSCModule module;
    const auto port = openOnLoopback(module);
    ASSERT_GT(port, 0);

    module.setPort(-1);
    // Closed on purpose reads the same as a failed open in the status; isWaitingToOpen() tells the
    // two apart.
    EXPECT_TRUE(isPortOpenError(module));
    EXPECT_FALSE(module.isWaitingToOpen());
    // Our socket allows address reuse, a holder without it only binds when ours is gone.
    EXPECT_EQ(PortHolder(port).port(), port);
}

TEST(OSCModule, SettingTheOpenPortAgainClosesItAndReopensItLater)
{
    OSCModule module;
    const auto port = openOnLoopback(module);
    ASSERT_GT(port, 0);

    // The same number is not skipped as no change: the socket is closed and opened afresh.
    module.setPort(port);
    EXPECT_TRUE(isPortOpenError(module));
    // The holder is a temporary and is gone after this line; if it stayed, the module could not
    // open the port again below.
    EXPECT_EQ(PortHolder(port).port(), port) << "closed at once";
    ASSERT_TRUE(pumpUntil([&] { return isIdle(module); }));
}

TEST(OSCModule, TwoModulesOnOnePortBothOpen)
{
    OSCModule first;
    const auto port = openOnLoopback(first);
    ASSERT_GT(port, 0);

    OSCModule second;
    second.setBindAddress("127.0.0.1");
    // Possible only because the module's sockets allow address reuse; a plain holder on this port
    // would be refused.
    second.setPort(port);
    ASSERT_TRUE(pumpUntil([&] { return isIdle(second); }));
}

TEST(OSCModule, NumbersThatAreNoPortsKeepTheModuleClosed)
{
    // Both sides of the range from 1 to 65535. Zero is the special one, since a socket bound to 0
    // gets a free port from the system.
    for (const int port : {0, 65536, 100000})
    {
        SCOPED_TRACE(port);
        LogSince log;
        OSCModule module;
        module.setPort(port);
        EXPECT_TRUE(isPortOpenError(module));
        EXPECT_FALSE(module.isWaitingToOpen()) << "nothing is bound, not even a port the system picks";
        EXPECT_TRUE(log.contains("OSC port " + std::to_string(port) + " is no port number"));
    }
}

TEST(OSCModule, MainOscPortTextsThatAreNoPortsKeepTheMainModuleClosed)
{
    vt::OscReader osc;
    Port port(osc.getMainOsc());
    OSCModule module;
    module.setBindAddress("127.0.0.1");
    // The chain under test: a change in the tree calls the follower, which hands its number to the
    // module.
    port.onChange = [&] { module.setPort(port.getPort()); };

    const auto free = freePort();
    osc.getMainOsc().setPort(free, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return isIdle(module); }));
    EXPECT_EQ(module.getPort(), free);

    // Text without a number, zero as text and as a number, an empty text, and "12abc", which must
    // not be read as port 12.
    const juce::var texts[] = {"abc", "0", "", juce::var(0), "12abc"};
    for (const auto& text : texts)
    {
        SCOPED_TRACE(text.toString());
        module.setPort(free); // back to a real port first, so that every change is heard
        // Written straight into the tree, as texts like "abc" could be stored there too.
        osc.getMainOsc().getValueTree().setProperty(ids::MainOSC::port, text, nullptr);
        EXPECT_TRUE(isPortOpenError(module));
        EXPECT_FALSE(module.isWaitingToOpen());
    }
}

TEST(OSCModule, HandlersAreAskedInOrderUntilOneConsumes)
{
    OSCModule module;
    module.setEnabled(true);
    auto first = std::make_unique<RecordingHandler>();
    auto consumer = std::make_unique<ConsumeOne>("/stop");
    auto last = std::make_unique<RecordingHandler>();
    auto& firstSeen = *first;
    auto& consumerSeen = *consumer;
    auto& lastSeen = *last;
    module.addHandler(std::move(first));
    module.addHandler(std::move(consumer));
    module.addHandler(std::move(last));
    const auto port = openOnLoopback(module);

    Sender sender;
    sender.send(port, message("/stop"));
    sender.send(port, message("/go"));
    // The last handler gets /go but not /stop. Since /stop was sent first, both messages are
    // through when this count is reached.
    ASSERT_TRUE(pumpUntil([&] { return lastSeen.count() == 1; }));
    EXPECT_EQ(firstSeen.addresses(), (std::vector<std::string>{"/stop", "/go"}));
    EXPECT_EQ(consumerSeen.addresses(), (std::vector<std::string>{"/stop", "/go"}));
    EXPECT_EQ(lastSeen.addresses(), (std::vector<std::string>{"/go"}));
}

TEST(OSCModule, MessagesOfNestedBundlesReachTheHandlersInOrder)
{
    OSCModule module;
    module.setEnabled(true);
    auto recorder = std::make_unique<RecordingHandler>();
    auto& seen = *recorder;
    module.addHandler(std::move(recorder));
    const auto port = openOnLoopback(module);

    Sender sender;
    // Bundles are unpacked depth first: /a, then /b and /c from the inner levels, and only then
    // /d, which follows them in the outer bundle.
    sender.send(port,
                bundle({message("/a", {i32(1)}), bundle({message("/b"), bundle({message("/c", {str("x")})})}),
                        message("/d", {f32(2.0f)})}));
    sender.send(port, message("/e"));
    ASSERT_TRUE(pumpUntil([&] { return seen.count() == 5; }));
    EXPECT_EQ(seen.addresses(), (std::vector<std::string>{"/a", "/b", "/c", "/d", "/e"}));
}

TEST(OSCModule, ADisabledModuleAsksOnlyItsAlwaysOnHandlerAndKeepsItsStatus)
{
    OSCModule module;
    // Returns true for /pause and false for the rest, so both answers are tried while the module
    // is disabled.
    auto alwaysOn = std::make_unique<ConsumeOne>("/pause");
    auto ordinary = std::make_unique<RecordingHandler>();
    auto& alwaysOnSeen = *alwaysOn;
    auto& ordinarySeen = *ordinary;
    module.setAlwaysOnHandler(std::move(alwaysOn));
    module.addHandler(std::move(ordinary));
    const auto port = openOnLoopback(module);
    Sender sender;

    // Disabled (the start): only the always-on handler hears anything.
    sender.send(port, message("/one"));
    sender.send(port, message("/two"));
    // The always-on handler does not consume these two, and still they go no further while the
    // module is disabled.
    ASSERT_TRUE(pumpUntil([&] { return alwaysOnSeen.count() == 2; }));
    EXPECT_EQ(ordinarySeen.count(), 0u);
    EXPECT_TRUE(isIdle(module));

    module.setEnabled(true);
    sender.send(port, message("/three"));
    ASSERT_TRUE(pumpUntil([&] { return ordinarySeen.count() == 1; }));
    ASSERT_TRUE(isConnected(module));
    // Kept for comparison: neither of the next two messages may move this time.
    const auto connectedAt = lastMessageTime(module);

    // Consumed by the always-on handler: the status keeps its time.
    module.setEnabled(false);
    sender.send(port, message("/pause"));
    sender.send(port, message("/four"));
    // Five in all: /one and /two, then /three, which it hears while the module is enabled as well,
    // then /pause and /four.
    ASSERT_TRUE(pumpUntil([&] { return alwaysOnSeen.count() == 5; }));
    EXPECT_EQ(lastMessageTime(module), connectedAt);
    EXPECT_EQ(ordinarySeen.addresses(), (std::vector<std::string>{"/three"}));
}

TEST(OSCModule, RemovedHandlersAreAskedNoMoreAndTheAlwaysOnHandlerCanBeReplaced)
{
    OSCModule module;
    module.setEnabled(true);
    // Consumes what it is asked, so the handler behind it would never see /x if the removal had
    // failed.
    auto consumer = std::make_unique<RecordingHandler>(true);
    auto last = std::make_unique<RecordingHandler>();
    // Names the handler to remove after its ownership has passed to the module.
    auto* consumerPointer = consumer.get();
    auto& lastSeen = *last;
    module.addHandler(std::move(consumer));
    module.addHandler(std::move(last));
    auto firstAlwaysOn = std::make_unique<RecordingHandler>();
    module.setAlwaysOnHandler(std::move(firstAlwaysOn));
    auto secondAlwaysOn = std::make_unique<RecordingHandler>();
    auto& secondSeen = *secondAlwaysOn;
    const auto port = openOnLoopback(module);

    module.removeHandler(consumerPointer);
    module.removeHandler(consumerPointer); // no longer there: nothing happens
    module.setAlwaysOnHandler(std::move(secondAlwaysOn));

    Sender sender;
    sender.send(port, message("/x"));
    ASSERT_TRUE(pumpUntil([&] { return lastSeen.count() == 1; }));
    // Already counted when the last handler has its message: the always-on handler is asked before
    // the ordinary ones, also while the module is enabled.
    EXPECT_EQ(secondSeen.count(), 1u);
}

TEST(MainOscFollowers, CallOnChangeForTheirOwnPropertyOnly)
{
    vt::OscReader osc;
    auto main = osc.getMainOsc();
    // Both followers watch the same tree node, so each has to filter the changes by property.
    Port port(main);
    Enabled enabled(main);
    int portChanges = 0, enabledChanges = 0;
    port.onChange = [&] { ++portChanges; };
    enabled.onChange = [&] { ++enabledChanges; };

    EXPECT_EQ(port.getPort(), 9999) << "the default text";
    EXPECT_TRUE(enabled.isEnabled());

    main.setPort(7000, nullptr);
    main.setEnabled(false, nullptr);
    // The backup properties sit on the same node with similar names. Neither counter may move for
    // them, so both stay at 1.
    main.getValueTree().setProperty(ids::MainOSC::backupPort, 1234, nullptr);
    main.getValueTree().setProperty(ids::MainOSC::backupEnabled, true, nullptr);

    EXPECT_EQ(portChanges, 1);
    EXPECT_EQ(enabledChanges, 1);
    EXPECT_EQ(port.getPort(), 7000);
    EXPECT_FALSE(enabled.isEnabled());
}
