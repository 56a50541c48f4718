/*
 * Drives a ValueTreeTransitionManager by hand and checks what it writes into SOURCE trees. The
 * fixture's tests set a fake clock, call the timer callback themselves and then read the tree, so
 * exact values can be compared without waiting. A transition is stamped with the clock's time when
 * it is built, so the clock has to be set before one is started. Listeners on the same tree count
 * the manager's writes or act on it while a tick is running. The last two tests do without the
 * fixture: one reads the log of a child process, the other lets the real timer run.
 */
#include "snapshots/transitions/ValueTreeTransitionManager.h"

#include "model/vocabulary/Vocabulary.h"
#include "support/ChildProcess.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

using namespace selvane;
using Transition = ValueTreeTransitionManager::Transition;
using Glide = ValueTreeTransitionManager::PropertyGlide;

namespace
{

namespace src = ids::SOURCE;

// Far above zero, so a clock set back before the start, by up to 5 s here, still gives a positive
// time.
constexpr juce::int64 startMs = 1'700'000'000'000;
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

juce::ValueTree makeSource(const juce::String& uuid)
{
    juce::ValueTree source(vt::types::SOURCE);
    // An empty uuid leaves the property out altogether; a test that needs one that is present but
    // empty sets it itself.
    if (uuid.isNotEmpty())
        source.setProperty(ids::_special::uuid, uuid, nullptr);
    source.setProperty(src::x, 0.0, nullptr);
    source.setProperty(src::y, 0.0, nullptr);
    source.setProperty(src::z, 0.0, nullptr);
    source.setProperty(src::size, 1.0, nullptr);
    return source;
}

// A missing property also reads as 0.0, and other types are converted, so tests that care about
// the stored type check isDouble() as well.
double read(const juce::ValueTree& tree, const juce::Identifier& property)
{
    return static_cast<double>(tree[property]);
}

/** Hears property changes through its own handle of a tree and passes them to a function. */
class CallbackListener : public juce::ValueTree::Listener
{
public:
    CallbackListener(juce::ValueTree treeToFollow, std::function<void(const juce::Identifier&)> onChangeToUse)
        : tree(std::move(treeToFollow))
        , onChange(std::move(onChangeToUse))
    {
        tree.addListener(this);
    }
    ~CallbackListener() override { tree.removeListener(this); }

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        onChange(property);
    }

private:
    // JUCE registers listeners on one ValueTree object, not on the data it shares with its copies,
    // so this handle has to live as long as the listener wants to hear changes.
    juce::ValueTree tree;
    std::function<void(const juce::Identifier&)> onChange;
};

/** A manager on a hand-driven clock; ticks are called directly (the message loop is not run). */
class Transitions : public ::testing::Test
{
protected:
    // Sets the time relative to startMs, not to the previous call, so it can also go back.
    // Rounding keeps a product just below a whole number from losing a millisecond: 1.999 s
    // becomes startMs + 1999.
    void at(double seconds) { nowMs = startMs + juce::roundToInt(seconds * 1000.0); }
    void tickAt(double seconds)
    {
        at(seconds);
        manager.timerCallback();
    }

    // Starts at the clock's present time, so call at() or tickAt() first when the start matters.
    Transition transition(juce::ValueTree tree, double duration, std::vector<Glide> glides)
    {
        return Transition{std::move(tree), manager.now(), duration, std::move(glides)};
    }

    // Declared before the manager, whose clock reads it, and so destroyed after it.
    juce::int64 nowMs = startMs;
    ValueTreeTransitionManager manager{[this] { return juce::Time(nowMs); }};
    juce::ValueTree source = makeSource("a");
};

} // namespace

TEST_F(Transitions, GlidesOverTheDurationAndEndsOnTheFirstTickAtOrAfterIt)
{
    manager.startTransition("a", transition(source, 2.0, {{src::x, 0.0f, 10.0f}}));

    struct Step
    {
        double seconds;
        double x;
        bool running;
    };
    // The values are compared exactly. At 1.999 s the expected value repeats the single-precision
    // steps, progress narrowed to float and then scaled, since plain double arithmetic would
    // differ in the last digits.
    for (const auto& step : {Step{0.0, 0.0, true}, Step{0.5, 2.5, true}, Step{1.0, 5.0, true},
                             Step{1.999, static_cast<double>(static_cast<float>(1.999 / 2.0) * 10.0f), true},
                             Step{2.0, 10.0, false}})
    {
        tickAt(step.seconds);
        EXPECT_EQ(read(source, src::x), step.x) << "at " << step.seconds << " s";
        EXPECT_EQ(manager.hasTransition("a"), step.running) << "at " << step.seconds << " s";
    }

    // Ended: later ticks write nothing.
    source.setProperty(src::x, -4.0, nullptr);
    tickAt(2.5);
    EXPECT_EQ(read(source, src::x), -4.0);
    EXPECT_EQ(manager.getNumTransitions(), 0u);
}

// Glide ends are floats while the tree holds doubles: the result is computed in single precision
// and only then widened, so each expectation uses the same float formula, progress * (to - from) +
// from.
TEST_F(Transitions, WritesDoublesHoldingTheSinglePrecisionResult)
{
    manager.startTransition("a", transition(source, 3.0, {{src::x, 0.1f, 0.7f}, {src::size, 0.0f, 1.0f}}));

    tickAt(1.0);
    const auto third = static_cast<float>(1.0 / 3.0);
    ASSERT_TRUE(source[src::size].isDouble());
    EXPECT_EQ(read(source, src::size), static_cast<double>(third * 1.0f));
    EXPECT_EQ(read(source, src::x), static_cast<double>(third * (0.7f - 0.1f) + 0.1f));

    tickAt(3.0);
    ASSERT_TRUE(source[src::x].isDouble());
    // Full progress goes through the formula too, because in float arithmetic (to - from) + from
    // need not give `to` back exactly.
    EXPECT_EQ(read(source, src::x), static_cast<double>(1.0f * (0.7f - 0.1f) + 0.1f));
    EXPECT_EQ(read(source, src::size), 1.0);
}

TEST_F(Transitions, WithoutADurationTheFirstTickWritesTheEndValues)
{
    // The last row: the clock was set back before the first tick; the values still land at once.
    struct Case
    {
        double duration;
        double firstTick;
    };
    for (const auto& c : {Case{0.0, 0.0}, Case{0.0, 0.02}, Case{-1.0, 0.0}, Case{0.0, -5.0}})
    {
        auto tree = makeSource("a");
        // The row before may have moved the clock, for example to 0.02 s, and the start time is
        // taken from it.
        at(0.0);
        manager.startTransition("a", transition(tree, c.duration,
                                                {{src::x, 0.0f, 1.0f},
                                                 {src::y, 0.0f, -2.0f},
                                                 {src::z, 0.0f, 3.0f},
                                                 {src::size, 1.0f, 0.5f}}));
        EXPECT_EQ(read(tree, src::x), 0.0) << "nothing is written before the tick";

        tickAt(c.firstTick);
        EXPECT_EQ(read(tree, src::x), 1.0);
        EXPECT_EQ(read(tree, src::y), -2.0);
        EXPECT_EQ(read(tree, src::z), 3.0);
        EXPECT_EQ(read(tree, src::size), 0.5);
        EXPECT_FALSE(manager.hasTransition("a")) << "duration " << c.duration << ", tick " << c.firstTick;
    }
}

// Progress is the elapsed time over the duration, kept between 0 and 1: 1.5 s of 2 s gives 7.5, a
// time before the start gives 0 and 60 s gives 10.
TEST_F(Transitions, FollowsTheClockNotTheNumberOfTicks)
{
    manager.startTransition("a", transition(source, 2.0, {{src::x, 0.0f, 10.0f}}));

    tickAt(1.5); // a late first tick jumps ahead
    EXPECT_EQ(read(source, src::x), 7.5);

    tickAt(-1.0); // the clock set back before the start: held at the start value
    EXPECT_EQ(read(source, src::x), 0.0);
    tickAt(-0.001);
    EXPECT_EQ(read(source, src::x), 0.0);
    EXPECT_TRUE(manager.hasTransition("a"));

    tickAt(1.0);
    EXPECT_EQ(read(source, src::x), 5.0);
    tickAt(60.0);
    EXPECT_EQ(read(source, src::x), 10.0);
    EXPECT_FALSE(manager.hasTransition("a"));
}

TEST_F(Transitions, ANewTransitionForAKeyReplacesTheOldOneWholesale)
{
    manager.startTransition("a", transition(source, 2.0, {{src::x, 0.0f, 10.0f}, {src::y, 0.0f, 20.0f}}));
    tickAt(1.0);
    ASSERT_EQ(read(source, src::y), 10.0);

    at(1.0);
    manager.startTransition("a", transition(source, 2.0, {{src::x, 5.0f, -10.0f}}));
    EXPECT_EQ(manager.getNumTransitions(), 1u);

    // The new glide is 0.5 s into its 2 s: 5 + 0.25 * (-10 - 5) = 1.25.
    tickAt(1.5);
    EXPECT_EQ(read(source, src::x), 1.25);
    EXPECT_EQ(read(source, src::y), 10.0) << "y stopped where it was";

    // The replacement began at 1 s, so it ends at 3 s and not at the old end of 2 s.
    tickAt(3.0);
    EXPECT_EQ(read(source, src::x), -10.0);
    EXPECT_EQ(read(source, src::y), 10.0);
    EXPECT_FALSE(manager.hasTransition("a"));
}

TEST_F(Transitions, AnEmptyGlideListStopsTheRunningGlidesOfItsKey)
{
    manager.startTransition("a", transition(source, 2.0, {{src::x, 0.0f, 10.0f}}));
    tickAt(0.5);

    // Replaces the running transition with one that writes nothing but still holds the key for its
    // own duration, from 0.5 s to 1.5 s. x stays at 2.5, the value of the last tick.
    manager.startTransition("a", transition(source, 1.0, {}));
    EXPECT_TRUE(manager.hasTransition("a"));
    tickAt(1.0);
    EXPECT_EQ(read(source, src::x), 2.5);
    tickAt(1.5);
    EXPECT_FALSE(manager.hasTransition("a"));
}

TEST_F(Transitions, AChangeFromElsewhereTakesOnlyThatPropertyOutOfItsGlide)
{
    // Nothing else listens to the tree, so the manager's handle is the only one JUCE calls.
    manager.startTransition("a", transition(source, 2.0, {{src::x, 0.0f, 10.0f}, {src::y, 0.0f, 20.0f}}));
    tickAt(0.5);

    // JUCE calls listeners from within setProperty, so the manager has already dropped y when the
    // call returns and no tick is needed before the checks.
    source.setProperty(src::y, 99.0, nullptr);
    ASSERT_TRUE(manager.hasTransition("a"));
    EXPECT_EQ(manager.getTransition("a")->glides.size(), 1u);

    tickAt(1.0);
    EXPECT_EQ(read(source, src::x), 5.0);
    EXPECT_EQ(read(source, src::y), 99.0);

    source.setProperty(src::z, 7.0, nullptr); // not gliding: no effect on the transition
    EXPECT_TRUE(manager.hasTransition("a"));

    // With no glide left the transition goes at once, without waiting for a tick or for its
    // duration.
    source.setProperty(src::x, -3.0, nullptr);
    EXPECT_FALSE(manager.hasTransition("a")) << "its last glide was given up";
    tickAt(1.5);
    EXPECT_EQ(read(source, src::x), -3.0);
    EXPECT_EQ(read(source, src::y), 99.0);
}

// An outside change is matched to a transition by comparing the tree's uuid with the key. In these
// rows the two don't match, so the glide keeps running and overwrites the outside value: 42
// becomes 5 at half time.
TEST_F(Transitions, OutsideChangesFindTransitionsOnlyByTheTreesUuid)
{
    struct Case
    {
        const char* label;
        std::optional<juce::String> uuid; // empty: the tree has no uuid property
        juce::String key;
    };
    for (const auto& c :
         {Case{"no uuid", std::nullopt, "a"}, Case{"empty uuid", "", "a"}, Case{"other key", "a", "b"}})
    {
        auto tree = makeSource({});
        if (c.uuid.has_value())
            tree.setProperty(ids::_special::uuid, *c.uuid, nullptr);
        at(0.0);
        manager.startTransition(c.key, transition(tree, 2.0, {{src::x, 0.0f, 10.0f}}));

        tree.setProperty(src::x, 42.0, nullptr);
        EXPECT_TRUE(manager.hasTransition(c.key)) << c.label;
        tickAt(1.0);
        EXPECT_EQ(read(tree, src::x), 5.0) << c.label;
        // At 1 s of 2 s the transition is still running, so it is taken out before the next row
        // sets the clock back.
        manager.cancelTransition(c.key);
    }
}

TEST_F(Transitions, TransitionsOfSeveralTreesRunSideBySide)
{
    auto other = makeSource("b");
    manager.startTransition("a", transition(source, 2.0, {{src::x, 0.0f, 10.0f}}));
    manager.startTransition("b", transition(other, 1.0, {{src::x, 0.0f, -10.0f}}));

    tickAt(0.5);
    EXPECT_EQ(read(source, src::x), 2.5);
    EXPECT_EQ(read(other, src::x), -5.0);

    // Only the transition whose key is this tree's uuid is given up; "b" runs on to its end.
    source.setProperty(src::x, 1.0, nullptr);
    EXPECT_FALSE(manager.hasTransition("a"));
    EXPECT_TRUE(manager.hasTransition("b"));

    tickAt(1.0);
    EXPECT_EQ(read(source, src::x), 1.0);
    EXPECT_EQ(read(other, src::x), -10.0);
    EXPECT_EQ(manager.getNumTransitions(), 0u);
}

TEST_F(Transitions, OtherListenersHearEveryWriteAndTheManagerIgnoresItsOwn)
{
    int heard = 0;
    CallbackListener listener(source, [&](const juce::Identifier& property) { heard += property == src::x; });

    manager.startTransition("a", transition(source, 2.0, {{src::x, 0.0f, 10.0f}}));
    // The ticks write 2.5, 5, 7.5 and 10. Each differs from the value before it, which matters
    // because JUCE doesn't notify when a property is set to the value it already has. Had the
    // manager taken its own write for an outside change, x would have stopped at 2.5.
    for (const auto seconds : {0.5, 1.0, 1.5, 2.0})
        tickAt(seconds);

    EXPECT_EQ(heard, 4);
    EXPECT_EQ(read(source, src::x), 10.0);
}

TEST_F(Transitions, CancellingStopsWhereTheValuesStand)
{
    manager.startTransition("a", transition(source, 2.0, {{src::x, 0.0f, 10.0f}}));
    tickAt(0.5);

    // Cancelling a key twice, or one that was never started, has no effect.
    manager.cancelTransition("a");
    manager.cancelTransition("a");
    manager.cancelTransition("unknown");
    EXPECT_EQ(read(source, src::x), 2.5);

    tickAt(1.0);
    EXPECT_EQ(read(source, src::x), 2.5);
    EXPECT_EQ(manager.getNumTransitions(), 0u);
}

TEST_F(Transitions, DestroyingTheManagerLeavesTheValuesWhereTheyStand)
{
    auto own = std::make_unique<ValueTreeTransitionManager>([this] { return juce::Time(nowMs); });
    // Built without the fixture's helper, which would take the start time from the fixture's own
    // manager.
    own->startTransition("a", Transition{source, own->now(), 2.0, {{src::x, 0.0f, 10.0f}}});
    at(0.5);
    own->timerCallback();
    own.reset();

    EXPECT_EQ(read(source, src::x), 2.5);
    source.setProperty(src::x, 3.0, nullptr); // the tree no longer calls the destroyed manager
    EXPECT_EQ(read(source, src::x), 3.0);
}

TEST_F(Transitions, ListenersMayStartAndCancelTransitionsWhileATickWrites)
{
    // Each write of x is heard at once by a listener that acts on the manager mid-tick.
    auto other = makeSource("b");
    // Empty at first, so the listener does nothing until a step of the test gives it an action.
    std::function<void()> onX;
    CallbackListener listener(source,
                              [&](const juce::Identifier& property)
                              {
                                  if (property == src::x && onX)
                                      onX();
                              });

    // Gives up y before the tick reaches it.
    manager.startTransition("a", transition(source, 2.0, {{src::x, 0.0f, 10.0f}, {src::y, 0.0f, 20.0f}}));
    // Runs inside the manager's write of x. Without it the same tick would go on to write 10 to y.
    onX = [&] { source.setProperty(src::y, -1.0, nullptr); };
    tickAt(1.0);
    EXPECT_EQ(read(source, src::x), 5.0);
    EXPECT_EQ(read(source, src::y), -1.0);

    // Ends the transition and another one mid-tick.
    manager.startTransition("a", transition(source, 2.0, {{src::x, 5.0f, 10.0f}, {src::z, 0.0f, 20.0f}}));
    manager.startTransition("b", transition(other, 2.0, {{src::x, 0.0f, 10.0f}}));
    onX = [&]
    {
        manager.cancelTransition("a");
        manager.cancelTransition("b");
    };
    // x is written first and its listener cancels both transitions, so the tick must not go on to
    // z, which would have become 5.
    tickAt(1.5);
    EXPECT_EQ(read(source, src::z), 0.0);
    EXPECT_EQ(manager.getNumTransitions(), 0u);

    // Replaces the transition mid-tick with one without a duration: it is not dropped unwritten
    // by the tick that was already running, but written on the next one.
    at(0.0);
    manager.startTransition("a", transition(source, 0.0, {{src::x, 0.0f, 1.0f}}));
    onX = [&]
    {
        onX = nullptr;
        manager.startTransition("a", transition(source, 0.0, {{src::z, 0.0f, 8.0f}}));
    };
    // x stands at 6.25 from the tick before, so writing 1 is a real change and the listener hears
    // it. The transition it starts has to outlive this tick, although the one it replaces has just
    // finished.
    tickAt(0.0);
    EXPECT_TRUE(manager.hasTransition("a"));
    tickAt(0.0);
    EXPECT_EQ(read(source, src::z), 8.0);
    EXPECT_FALSE(manager.hasTransition("a"));
}

TEST_F(Transitions, NonFiniteValuesAreRefusedAndNeverWritten)
{
    struct Case
    {
        float from;
        float to;
    };
    for (const auto& c : {Case{0.0f, notANumber}, Case{notANumber, 1.0f}, Case{0.0f, infinity},
                          Case{-infinity, 0.0f}, Case{infinity, -infinity}})
    {
        auto tree = makeSource("a");
        at(0.0);
        manager.startTransition("a", transition(tree, 2.0, {{src::x, c.from, c.to}, {src::y, 0.0f, 4.0f}}));
        // Only the glide with the non-finite end is left out, already at the start; y in the same
        // transition runs normally.
        ASSERT_EQ(manager.getTransition("a")->glides.size(), 1u) << c.from << " to " << c.to;

        for (const auto seconds : {0.0, 1.0, 2.0})
            tickAt(seconds);
        EXPECT_EQ(read(tree, src::x), 0.0) << c.from << " to " << c.to;
        EXPECT_EQ(read(tree, src::y), 4.0);
    }

    // A non-finite duration lands the values at once.
    for (const auto duration : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    {
        auto tree = makeSource("a");
        at(0.0);
        manager.startTransition("a", transition(tree, duration, {{src::x, 0.0f, 3.0f}}));
        tickAt(0.0);
        EXPECT_EQ(read(tree, src::x), 3.0) << duration;
        EXPECT_FALSE(manager.hasTransition("a")) << duration;
    }

    // The span of two far-apart finite values overflows a float; the values written do not.
    const auto most = std::numeric_limits<float>::max();
    // The clock still stands at 0 s from the loop above. Here to - from is twice the largest
    // float, which is infinite in single precision, so the plain formula can't be used for this
    // span.
    manager.startTransition("a", transition(source, 2.0, {{src::x, -most, most}}));
    for (const auto seconds : {0.0, 0.5, 1.0, 1.5, 2.0})
    {
        tickAt(seconds);
        EXPECT_TRUE(std::isfinite(read(source, src::x))) << seconds;
    }
    EXPECT_EQ(read(source, src::x), static_cast<double>(most));
}

TEST(TransitionsLog, ARefusedGlideOrDurationIsLoggedAsAnError)
{
    // The body runs only in the child, so that its log can be read on its own; the parent just
    // inspects the result. Starting the transition is enough to log both refusals, no tick is
    // needed.
    const auto result = test::runInChildProcess(
        []
        {
            ValueTreeTransitionManager manager;
            auto source = makeSource("a");
            manager.startTransition("a", {source, manager.now(), std::nan(""), {{src::x, 0.0f, notANumber}}});
        });
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    const auto duration = result.findLine("Transition 'a': non-finite duration nan taken as 0 s");
    const auto glide =
        result.findLine("Transition 'a': glide of 'x' from 0 to nan refused: non-finite value");
    // findLine gives -1 when nothing matches, so the test has to stop here before `glide` is used
    // as an index.
    ASSERT_GE(duration, 0) << result.log;
    ASSERT_GE(glide, 0) << result.log;
    EXPECT_NE(result.logLines()[static_cast<std::size_t>(glide)].find("ERROR"), std::string::npos);
}

TEST(TransitionsTimer, TheManagersOwnTimerCarriesATransitionToItsEnd)
{
    ValueTreeTransitionManager manager;
    auto source = makeSource("a");
    int writes = 0;
    CallbackListener listener(source, [&](const juce::Identifier&) { ++writes; });

    manager.startTransition("a",
                            {source, manager.now(), 0.2, {{src::x, 0.0f, 10.0f}, {src::size, 1.0f, 2.0f}}});
    // Pumping the message loop lets the manager's JUCE timer fire, and time here comes from the
    // manager's default clock.
    ASSERT_TRUE(test::pumpUntil([&] { return !manager.hasTransition("a"); }));

    EXPECT_EQ(read(source, src::x), 10.0);
    EXPECT_EQ(read(source, src::size), 2.0);
    // Only a lower bound, as the number of ticks depends on the machine's load. Even a single late
    // tick changes both x and size, which makes two writes.
    EXPECT_GE(writes, 2);
}
