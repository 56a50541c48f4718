/*
 * Pins down the small helpers that carry an OSC message from its address and arguments to a
 * processor. An address is cut segment by segment through a view the caller keeps, a segment
 * becomes a number or a name, and numeric arguments are taken over only where they fit. The queue
 * accepts pushes from several threads, hands elements out oldest first and gives up its oldest
 * when full; drainActions then empties it into a processor in bounded steps. Breaking a
 * precondition aborts the process, so that case runs in a child process.
 */
#include "osc/OSCUtils.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <thread>

using namespace selvane;
using namespace selvane::osc;

TEST(PopFirstSegment, TakesOneSegmentWithItsSlash)
{
    struct Case
    {
        std::string_view address, segment, rest;
    };
    // A slash always starts a segment and never ends one: "//delay" gives "/" first because its
    // second slash already belongs to "/delay", and "/x/" leaves "/", one more segment with an
    // empty name. Only "" yields an empty segment.
    for (const auto& [address, segment, rest] : std::vector<Case>{
             {"/selvane/input/channel/3/fader", "/selvane", "/input/channel/3/fader"},
             {"/x/", "/x", "/"},
             {"//delay", "/", "/delay"},
             {"/", "/", ""},
             {"/abc", "/abc", ""},
             {"", "", ""},
         })
    {
        SCOPED_TRACE(address);
        // popFirstSegment shortens the view it is given, so it gets a copy and the row keeps its
        // address for the trace.
        auto remaining = address;
        EXPECT_EQ(popFirstSegment(remaining), segment);
        EXPECT_EQ(remaining, rest);
    }
}

TEST(PopFirstSegment, AnAddressWithoutLeadingSlashIsAContractFailure)
{
    const auto result = test::runInChildProcess(
        []
        {
            std::string_view address = "selvane/x";
            popFirstSegment(address);
        });
    // Both the signal and the logged text are checked, so that a crash for some other reason does
    // not pass as the precondition failure.
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_GE(result.findLine("GSL: Precondition failure"), 0) << result.log;
}

TEST(ParseTargetSegment, NumbersFromLeadingDigitsElseNames)
{
    // The first character after the slash decides. A digit starts a number that ends at the first
    // non-digit, so "/3abc" is 3; a sign or a space makes the whole text a name, so "-1" is never
    // a negative number.
    EXPECT_EQ(parseTargetSegment("/3"), Target(3));
    EXPECT_EQ(parseTargetSegment("/3abc"), Target(3));
    EXPECT_EQ(parseTargetSegment("/007"), Target(7));
    EXPECT_EQ(parseTargetSegment("/0"), Target(0));
    EXPECT_EQ(parseTargetSegment("/2147483647"), Target(2147483647));
    EXPECT_EQ(parseTargetSegment("/Kick"), Target(std::string("Kick")));
    EXPECT_EQ(parseTargetSegment("/-1"), Target(std::string("-1")));
    EXPECT_EQ(parseTargetSegment("/+1"), Target(std::string("+1")));
    EXPECT_EQ(parseTargetSegment("/ 1"), Target(std::string(" 1")));

    // Digits beyond int name nothing, and never throw.
    EXPECT_EQ(parseTargetSegment("/2147483648"), std::nullopt);
    EXPECT_EQ(parseTargetSegment("/99999999999"), std::nullopt);
    EXPECT_EQ(parseTargetSegment("/" + std::string(400, '9')), std::nullopt);
}

TEST(TruncateToInt, TowardZeroWithinIntOnly)
{
    EXPECT_EQ(truncateToInt(1.9f), 1);
    EXPECT_EQ(truncateToInt(-0.5f), 0);
    EXPECT_EQ(truncateToInt(-2.7f), -2);
    EXPECT_EQ(truncateToInt(2147483520.0f), 2147483520); // the largest float below 2^31
    // The limits are lopsided: -2^31 is the least int and is accepted, while 2^31 is one past the
    // greatest. Casting a float outside the range of int is undefined, so the range has to be
    // checked before the cast.
    EXPECT_EQ(truncateToInt(-2147483648.0f), std::numeric_limits<int>::min());
    EXPECT_EQ(truncateToInt(2147483648.0f), std::nullopt);
    EXPECT_EQ(truncateToInt(1e20f), std::nullopt);
    EXPECT_EQ(truncateToInt(-1e20f), std::nullopt);
    EXPECT_EQ(truncateToInt(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(truncateToInt(std::numeric_limits<float>::infinity()), std::nullopt);
}

TEST(CollectNumbers, FloatsAndIntsInOrderWithoutOtherTypesOrNonFiniteFloats)
{
    juce::OSCMessage message("/x");
    message.addInt32(-6);
    message.addString("2.0");
    message.addFloat32(1.5f);
    message.addFloat32(std::numeric_limits<float>::quiet_NaN());
    message.addBlob(juce::MemoryBlock(4));
    message.addFloat32(-std::numeric_limits<float>::infinity());
    message.addInt32(std::numeric_limits<int>::max());
    // The text "2.0" is not parsed as a number. The greatest int, 2147483647, needs 31 bits where
    // a float keeps 24, so it is rounded up to 2147483648.
    EXPECT_EQ(collectNumbers(message), (std::vector<float>{-6.0f, 1.5f, 2147483648.0f}));
    EXPECT_TRUE(collectNumbers(juce::OSCMessage("/y")).empty());
}

TEST(LockedQueue, EmptyGivesNothingAtOnce)
{
    LockedQueue<int> queue;
    EXPECT_EQ(queue.tryPop(), std::nullopt);
    queue.push(1);
    queue.push(2);
    EXPECT_EQ(queue.tryPop(), 1);
    EXPECT_EQ(queue.tryPop(), 2);
    EXPECT_EQ(queue.tryPop(), std::nullopt);
}

TEST(LockedQueue, KeepsEachPushingThreadsOrderWhileBeingDrained)
{
    constexpr int threads = 4;
    constexpr int perThread = 20000;
    LockedQueue<std::pair<int, int>> queue;
    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t)
        pushers.emplace_back(
            [&queue, t]
            {
                for (int i = 0; i < perThread; ++i)
                    queue.push({t, i});
            });

    std::vector<int> next(threads, 0);
    int taken = 0;
    // The loop ends only after all 80000 elements have arrived, so the queue's default capacity
    // must hold whatever the pushers get ahead of this thread.
    while (taken < threads * perThread)
    {
        if (const auto element = queue.tryPop())
        {
            // next[t] is the number due from thread t, compared first and then stepped. A lost,
            // doubled or swapped element breaks the sequence; the order between threads is left to
            // the scheduler and not checked.
            ASSERT_EQ(element->second, next[static_cast<std::size_t>(element->first)]++);
            ++taken;
        }
    }
    for (auto& pusher : pushers)
        pusher.join();
    EXPECT_EQ(queue.tryPop(), std::nullopt);
}

TEST(DrainActions, AppliesActionsPushedWhileDraining)
{
    struct Pusher : ActionProcessor
    {
        explicit Pusher(LockedQueue<Action>& queueToUse)
            : queue(queueToUse)
        {
        }
        void process(const Action& action) override
        {
            seen.push_back(std::get<int>(action.target));
            // This push runs inside drainActions, so the drain must not stop at the size the queue
            // had at its start. The condition limits it to one push; otherwise each action would
            // bring forth another.
            if (seen.size() == 1)
                queue.push(Action{groups::Immersive, actions::SetSize, 3});
        }
        LockedQueue<Action>& queue;
        std::vector<int> seen;
    };
    LockedQueue<Action> queue;
    Pusher processor(queue);
    queue.push(Action{groups::Immersive, actions::SetSize, 1});
    queue.push(Action{groups::Immersive, actions::SetSize, 2});
    drainActions(queue, processor);
    EXPECT_EQ(processor.seen, (std::vector<int>{1, 2, 3}));
}

TEST(LockedQueue, AFullQueueDropsItsOldestElement)
{
    LockedQueue<int> queue(3);
    EXPECT_TRUE(queue.push(1));
    EXPECT_TRUE(queue.push(2));
    EXPECT_TRUE(queue.push(3));
    // False reports that something was dropped, not that the new element was refused: 4 is stored
    // and 1 is gone.
    EXPECT_FALSE(queue.push(4));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.getDroppedCount(), 1u);
    EXPECT_EQ(queue.tryPop(), 2);
    EXPECT_EQ(queue.tryPop(), 3);
    EXPECT_EQ(queue.tryPop(), 4);
}

TEST(DrainActions, OneCallAppliesAtMostTheBoundAndLeavesTheRestQueued)
{
    struct Counter : ActionProcessor
    {
        void process(const Action& action) override
        {
            last = std::get<int>(action.target);
            ++count;
        }
        int last = 0;
        std::size_t count = 0;
    } processor;
    LockedQueue<Action> queue;
    const auto total = static_cast<int>(maxActionsPerTick) + 10;
    // Counting from 1 makes the last target equal to the number of actions applied so far, so
    // processor.last shows both progress and order.
    for (int n = 1; n <= total; ++n)
        queue.push(Action{groups::Immersive, actions::SetSize, n});

    EXPECT_EQ(drainActions(queue, processor), maxActionsPerTick);
    EXPECT_EQ(processor.last, static_cast<int>(maxActionsPerTick));
    EXPECT_EQ(queue.size(), 10u);
    EXPECT_EQ(drainActions(queue, processor), 10u);
    EXPECT_EQ(processor.last, total) << "in order across ticks";
}
