/*
 * Checks a forwarder that queues copies of OSC messages and hands them to its listeners on a timer
 * tick. The usual path is addListener(), then feed(), then timerCallback() called by hand, after
 * which the recorders hold what was delivered. Listeners decide whether anything is queued at all,
 * and they may detach, attach or even destroy the forwarder while it is calling them. The last
 * test leaves the ticks to the real timer.
 */
#include "osc/forwarding/MessageForwarder.h"
#include "osc/support/OscTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace selvane;
using namespace selvane::test;
using osc::MessageForwarder;

namespace
{

juce::OSCMessage oscMessage(const juce::String& address)
{
    juce::OSCMessage message{juce::OSCAddressPattern(address)};
    message.addFloat32(1.0f);
    return message;
}

/** Records "id address" lines and runs an optional action inside each call. */
struct Recorder : MessageForwarder::Listener
{
    void forwardedMessageReceived(const juce::String& moduleId, const juce::OSCMessage& message) override
    {
        // Listeners are called on the message thread, whichever thread handed the message in.
        EXPECT_TRUE(juce::MessageManager::existsAndIsCurrentThread());
        lines.push_back((moduleId + " " + message.getAddressPattern().toString()).toStdString());
        // Runs after the line is stored, so a call that detaches the recorder or destroys the
        // forwarder is still on record.
        if (duringCall)
            duringCall();
    }
    void forwarderDeleted() override { ++deletedCalls; }

    std::vector<std::string> lines;
    std::function<void()> duringCall;
    int deletedCalls = 0;
};

// Passes each address in as a message of its own. The forwarder must return false, since it only
// listens in and the handlers after it still need the message.
void feed(MessageForwarder& forwarder, std::initializer_list<const char*> addresses)
{
    for (const auto* address : addresses)
        EXPECT_FALSE(forwarder.handle(address, oscMessage(address)));
}

} // namespace

TEST(MessageForwarder, CopiesNothingWhileNobodyListens)
{
    Recorder recorder; // listeners outlive the forwarder or leave it first
    MessageForwarder forwarder("m1");
    feed(forwarder, {"/a"});
    EXPECT_FALSE(forwarder.isForwarding());
    EXPECT_FALSE(forwarder.isTimerRunning());

    forwarder.addListener(&recorder);
    EXPECT_TRUE(forwarder.isForwarding());
    EXPECT_TRUE(forwarder.isTimerRunning());
    // Only queued here: the recorder hears nothing until the tick below.
    feed(forwarder, {"/b"});
    forwarder.timerCallback();
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"m1 /b"}))
        << "what came before listening is not kept";
}

TEST(MessageForwarder, DeliversInArrivalOrderToListenersInTheOrderAdded)
{
    Recorder first, second;
    MessageForwarder forwarder("mod");
    std::vector<std::string> calls;
    first.duringCall = [&] { calls.push_back("first"); };
    second.duringCall = [&] { calls.push_back("second"); };
    forwarder.addListener(&second);
    forwarder.addListener(&first);
    // The second add neither doubles the calls nor moves the listener to the end, as the recorded
    // call order shows.
    forwarder.addListener(&second); // once only
    forwarder.addListener(nullptr);

    feed(forwarder, {"/one", "/two"});
    forwarder.timerCallback();
    EXPECT_EQ(first.lines, (std::vector<std::string>{"mod /one", "mod /two"}));
    EXPECT_EQ(second.lines, first.lines);
    // Delivery goes message by message: both listeners get /one before either gets /two.
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "first", "second", "first"}));
}

TEST(MessageForwarder, TheLastListenerGoneDropsTheQueueAndStopsUntilAddedAgain)
{
    Recorder recorder;
    MessageForwarder forwarder("m");
    forwarder.addListener(&recorder);
    feed(forwarder, {"/queued"});
    forwarder.removeListener(&recorder);
    forwarder.removeListener(&recorder); // not attached: nothing happens
    // Removing the last listener does not stop the forwarder by itself. The next tick finds nobody
    // attached, throws the queue away and stops the timer.
    EXPECT_TRUE(forwarder.isForwarding()) << "until the next tick";

    forwarder.timerCallback();
    EXPECT_TRUE(recorder.lines.empty());
    EXPECT_FALSE(forwarder.isForwarding());
    EXPECT_FALSE(forwarder.isTimerRunning());

    // Forwarding is off now, so this message is not queued and cannot turn up after the listener
    // is back.
    feed(forwarder, {"/ignored"});
    forwarder.addListener(&recorder);
    feed(forwarder, {"/fresh"});
    forwarder.timerCallback();
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"m /fresh"}));
}

TEST(MessageForwarder, ListenersMayDetachThemselvesOrOthersFromInsideTheCall)
{
    Recorder leaver, other, victim, late;
    MessageForwarder forwarder("m");
    forwarder.addListener(&leaver);
    forwarder.addListener(&other);
    forwarder.addListener(&victim);
    // The leaver detaches itself and the victim on its first call, then re-attaches nobody.
    leaver.duringCall = [&]
    {
        forwarder.removeListener(&leaver);
        forwarder.removeListener(&victim);
    };

    feed(forwarder, {"/1", "/2", "/3"});
    forwarder.timerCallback();
    // The leaver is gone after /1. The victim was third in line and is detached before its turn,
    // so it misses even /1, while the listener between them is not skipped.
    EXPECT_EQ(leaver.lines, (std::vector<std::string>{"m /1"}));
    EXPECT_EQ(other.lines, (std::vector<std::string>{"m /1", "m /2", "m /3"}));
    EXPECT_TRUE(victim.lines.empty());

    // A listener that attaches another from inside the call: the new one is called from the
    // next message on.
    other.duringCall = [&] { forwarder.addListener(&late); };
    // During /4 the new listener is added but not yet called. The same action runs again on /5,
    // where adding it once more changes nothing.
    feed(forwarder, {"/4", "/5"});
    forwarder.timerCallback();
    EXPECT_EQ(late.lines, (std::vector<std::string>{"m /5"}));
}

TEST(MessageForwarder, AListenerMayDestroyTheForwarderFromInsideTheCall)
{
    auto forwarder = std::make_unique<MessageForwarder>("m");
    Recorder destroyer, after;
    // Destroys the forwarder while its own timerCallback() is still running further up the stack,
    // so that callback must not touch its members after the call returns.
    destroyer.duringCall = [&] { forwarder.reset(); };
    forwarder->addListener(&destroyer);
    forwarder->addListener(&after);
    feed(*forwarder, {"/1", "/2"});
    forwarder->timerCallback();
    EXPECT_EQ(forwarder, nullptr);
    // One line only: /2 was queued but goes away with the forwarder.
    EXPECT_EQ(destroyer.lines.size(), 1u);
    EXPECT_TRUE(after.lines.empty()) << "nothing is called after the forwarder is gone";
    // The destroyer was still attached at that moment, so it is told as well, from inside its own
    // call.
    EXPECT_EQ(destroyer.deletedCalls, 1);
    EXPECT_EQ(after.deletedCalls, 1);
}

TEST(MessageForwarder, DestructionTellsTheListenersStillAttached)
{
    Recorder attached, detached;
    {
        MessageForwarder forwarder("m");
        forwarder.addListener(&attached);
        forwarder.addListener(&detached);
        forwarder.removeListener(&detached);
        // Still queued when the block ends: destruction drops the queue and does not deliver it.
        feed(forwarder, {"/never/delivered"});
    }
    EXPECT_EQ(attached.deletedCalls, 1);
    EXPECT_EQ(detached.deletedCalls, 0);
    EXPECT_TRUE(attached.lines.empty());
}

TEST(MessageForwarder, AFloodBetweenTwoTicksKeepsTheNewestMessages)
{
    Recorder recorder;
    MessageForwarder forwarder("m");
    forwarder.addListener(&recorder);
    // 100 more than the queue holds, so /n/0 to /n/99 are pushed out and /n/100 is the oldest one
    // left.
    const auto total = MessageForwarder::queueCapacity + 100;
    for (std::size_t n = 0; n < total; ++n)
    {
        const auto address = "/n/" + std::to_string(n);
        forwarder.handle(address, oscMessage(address));
    }
    forwarder.timerCallback();
    ASSERT_EQ(recorder.lines.size(), MessageForwarder::queueCapacity);
    EXPECT_EQ(recorder.lines.front(), "m /n/100");
    EXPECT_EQ(recorder.lines.back(), "m /n/" + std::to_string(total - 1));
}

TEST(MessageForwarder, ItsOwnTimerDeliversEveryFiftyMilliseconds)
{
    Recorder recorder;
    MessageForwarder forwarder("m");
    forwarder.addListener(&recorder);
    feed(forwarder, {"/timed"});
    EXPECT_TRUE(pumpUntil([&] { return recorder.lines.size() == 1; }));
    forwarder.removeListener(&recorder);
    // The timer is stopped by its own next tick, so the message loop has to run once more before
    // this holds.
    EXPECT_TRUE(pumpUntil([&] { return !forwarder.isTimerRunning(); }));
}
