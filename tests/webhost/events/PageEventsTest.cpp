// The page events of the host: data-changed coalesced to one per timer tick, the recent-shows
// and release lists announced at once, and nothing sent while the page is hidden.

#include "webhost/events/PageEvents.h"
#include "webhost/events/DataChangedEventEmitter.h"
#include "webhost/events/NewReleaseLambdaListener.h"
#include "webhost/events/RecentlyOpenedFilesChangeEmitter.h"

#include "bridge/notifiers/DataChangedNotifier.h"
#include "bridge/support/RecordingEventSink.h"
#include "show/support/ManagerTestSupport.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace
{

class Notifier : public DataChangedNotifier
{
};

const juce::Identifier dataChanged{"data-changed"};

/** Long enough for several 16 ms ticks. */
constexpr auto severalTicks = 120ms;

} // namespace

TEST(DataChangedEventEmitter, NotificationsWithinOneTickGiveOneEventCarryingTheEmittersName)
{
    RecordingEventSink sink;
    Notifier notifier;
    DataChangedEventEmitter emitter(sink, "loudspeakers");
    notifier.addListener(&emitter);

    pumpFor(severalTicks);
    EXPECT_TRUE(sink.events.empty()) << "no change, no event";

    // Whatever the notifier passes on (here tree types), the event names the emitter's set.
    notifier.notify(juce::Identifier("LOUDSPEAKER"));
    notifier.notify(juce::Identifier("systems"));
    notifier.notify(juce::Identifier("LOUDSPEAKERS"));
    ASSERT_TRUE(pumpUntil([&] { return !sink.events.empty(); }));
    pumpFor(severalTicks);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].id, dataChanged);
    EXPECT_EQ(sink.events[0].payload, juce::var("loudspeakers"));

    // A notification in each of two ticks: two events.
    notifier.notify(juce::Identifier("x"));
    ASSERT_TRUE(pumpUntil([&] { return sink.events.size() == 2; }));
    notifier.notify(juce::Identifier("y"));
    ASSERT_TRUE(pumpUntil([&] { return sink.events.size() == 3; }));
    pumpFor(severalTicks);
    EXPECT_EQ(sink.payloadsOf(dataChanged), (std::vector<juce::var>(3, juce::var("loudspeakers"))));

    notifier.removeListener(&emitter);
}

TEST(DataChangedEventEmitter, AChangeWhoseTickFallsWhileHiddenIsLostNotRepeated)
{
    RecordingEventSink sink;
    Notifier notifier;
    DataChangedEventEmitter emitter(sink, "systems");
    notifier.addListener(&emitter);
    // Started after the emitter with the same period: once it has ticked, so has the emitter.
    RecordingEventSink probeSink;
    DataChangedEventEmitter probe(probeSink, "probe");
    notifier.addListener(&probe);

    sink.visible = false;
    notifier.notify(juce::Identifier("systems"));
    ASSERT_TRUE(pumpUntil([&] { return !probeSink.events.empty(); }));
    pumpFor(severalTicks);
    sink.visible = true;
    pumpFor(severalTicks);
    EXPECT_TRUE(sink.events.empty());

    notifier.notify(juce::Identifier("systems"));
    EXPECT_TRUE(pumpUntil([&] { return sink.events.size() == 1; }));

    notifier.removeListener(&probe);
    notifier.removeListener(&emitter);
}

TEST(DataChangedEventEmitter, NotificationsFromOtherThreadsAreFoldedIntoOneEvent)
{
    RecordingEventSink sink;
    DataChangedEventEmitter emitter(sink, "inputChannels");

    // The message loop does not run while the threads notify, so no tick comes between.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 1000; ++i)
                    emitter.dataChanged(juce::Identifier("CHANNEL"));
            });
    for (auto& thread : threads)
        thread.join();

    ASSERT_TRUE(pumpUntil([&] { return !sink.events.empty(); }));
    pumpFor(severalTicks);
    EXPECT_EQ(sink.payloadsOf(dataChanged), std::vector<juce::var>{juce::var("inputChannels")});
}

TEST(RecentlyOpenedFilesChangeEmitter, EachChangeOfTheListIsSentAtOnce)
{
    ManagerRig rig;
    RecordingEventSink sink;
    auto& recent = rig.manager->getRecentlyOpenedShows();
    const auto first = rig.writeShow("shows/first.orvikshow", "First");
    const auto second = rig.writeShow("shows/second.orvikshow", "Second");
    {
        RecentlyOpenedFilesChangeEmitter emitter(sink, recent);

        // Opening a show file puts it first in the list: the event is there before any tick.
        rig.manager->openLocalShow(first);
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].id, dataChanged);
        EXPECT_EQ(sink.events[0].payload, juce::var("recentlyOpenedShows"));

        recent.add(second);
        recent.add(first);
        EXPECT_EQ(sink.payloadsOf(dataChanged),
                  (std::vector<juce::var>(3, juce::var("recentlyOpenedShows"))));

        sink.visible = false;
        recent.add(second);
        sink.visible = true;
        EXPECT_EQ(sink.events.size(), 3u);
    }
    // Gone from the list with the emitter.
    recent.add(first);
    pumpFor(severalTicks);
    EXPECT_EQ(sink.events.size(), 3u);
}

TEST(NewReleaseLambdaListener, ChangeMessagesFoldedByTheBroadcasterSendOneReleasesEvent)
{
    RecordingEventSink sink;
    juce::ChangeBroadcaster checker;
    {
        NewReleaseLambdaListener listener(checker, [&] { web::events::sendReleasesChanged(sink); });

        checker.sendChangeMessage();
        checker.sendChangeMessage();
        ASSERT_TRUE(pumpUntil([&] { return !sink.events.empty(); }));
        pumpFor(severalTicks);
        EXPECT_EQ(sink.payloadsOf(dataChanged), std::vector<juce::var>{juce::var("releases")});

        checker.sendSynchronousChangeMessage();
        EXPECT_EQ(sink.payloadsOf(dataChanged), (std::vector<juce::var>(2, juce::var("releases"))));
    }
    checker.sendChangeMessage();
    pumpFor(severalTicks);
    EXPECT_EQ(sink.events.size(), 2u);
}

TEST(PageEvents, PrepareCloseCarriesNoValue)
{
    RecordingEventSink sink;
    web::events::sendPrepareClose(sink);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].id, juce::Identifier("prepare-close"));
    EXPECT_TRUE(sink.events[0].payload.isVoid());
}
