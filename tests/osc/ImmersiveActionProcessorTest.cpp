/*
 * Feeds actions to the immersive action processor and checks what it writes to the source trees.
 * Most tests call process directly, so results can be read on the next line; the last one sends
 * OSC over UDP through a small handler, a queue and a timer that drains it. An action picks its
 * source by id or by name, and one that matches no source changes nothing. Normalised positions
 * depend on the venue box set in the fixture, which the worked numbers below assume unless a test
 * sets another.
 */
#include "osc/handlers/immersive/ImmersiveActionProcessor.h"
#include "osc/OSCUtils.h"
#include "osc/support/OscTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace selvane;
using namespace selvane::test;
using namespace selvane::test::oscwire;
using osc::Action;
using vt::immersive::SourceReader;
namespace actions = osc::actions;

namespace
{

const float notANumber = std::numeric_limits<float>::quiet_NaN();

class ImmersiveProcessor : public ::testing::Test
{
protected:
    ImmersiveProcessor()
    {
        // Gives the three axes different centres and half sizes: x is 0 ± 10, y is 0 ± 5 and z is
        // 2 ± 2. A mix-up of axes, or a centre taken as zero, therefore changes the result.
        trees.venue.getBoundaries().setBounds({{-10.0f, -5.0f, 0.0f}, {10.0f, 5.0f, 4.0f}}, nullptr);
    }

    SourceReader addSource(const juce::String& name, std::optional<int> oscId)
    {
        // The qualifier is needed: inside the class the plain name finds this method, which hides
        // the helper of the same name.
        return test::addSource(sources(), name, oscId);
    }

    vt::immersive::SourcesReader sources() const { return trees.immersive.getSources(); }

    // The target is either a number, taken as the source's id, or a text, taken as its name.
    // Actions for fewer than three values leave the rest unused.
    static Action action(const juce::Identifier& id, osc::Target target, std::array<float, 3> values,
                         std::int32_t mode = osc::modes::absolute)
    {
        return Action{osc::groups::Immersive, id, std::move(target), values, mode};
    }

    ShowTrees trees;
};

} // namespace

TEST_F(ImmersiveProcessor, AbsolutePositionsAreWrittenAsTheyCome)
{
    auto four = addSource("Four", 4);
    osc::ImmersiveActionProcessor processor(sources(), trees.venue.getBoundaries());

    processor.process(action(actions::SetPositionX, 4, {2.5f, 0, 0}));
    EXPECT_EQ(four.getX(), 2.5f) << "outside the box, no clamp";
    // Values are packed from the front and not placed by axis: z takes the second one, and the
    // third, 0.3, is ignored.
    processor.process(action(actions::SetPositionXZ, 4, {0.1f, 0.2f, 0.3f}, 0));
    EXPECT_EQ(four.getPosition(), Vec3(0.1f, 0.0f, 0.2f)) << "the second value goes to z, y stays";
    processor.process(action(actions::SetPositionYZ, 4, {7.0f, 8.0f, 9.0f}, 5));
    EXPECT_EQ(four.getPosition(), Vec3(0.1f, 7.0f, 8.0f)) << "any mode but 1 is absolute";
    // z keeps the 8 written by the action before, so these steps depend on their order.
    processor.process(action(actions::SetPositionXY, 4, {-1.0f, -2.0f, -3.0f}));
    EXPECT_EQ(four.getPosition(), Vec3(-1.0f, -2.0f, 8.0f));
    processor.process(action(actions::SetPositionY, 4, {3.0f, 0, 0}));
    processor.process(action(actions::SetPositionZ, 4, {6.0f, 0, 0}));
    EXPECT_EQ(four.getPosition(), Vec3(-1.0f, 3.0f, 6.0f));
}

TEST_F(ImmersiveProcessor, NormalisedPositionsMapOntoTheVenueBox)
{
    auto source = addSource("Voice", 1);
    osc::ImmersiveActionProcessor processor(sources(), trees.venue.getBoundaries());
    const auto normalised = osc::modes::normalised;

    // A normalised value maps to centre + value * half size: x is 0 + 0 * 10 = 0, y is 0 + 1 * 5 =
    // 5 and z is 2 - 1 * 2 = 0.
    processor.process(action(actions::SetPositionXYZ, 1, {0.0f, 1.0f, -1.0f}, normalised));
    EXPECT_EQ(source.getPosition(), Vec3(0.0f, 5.0f, 0.0f));
    // 2 + 0.5 * 2 = 3, which an axis centred on zero would not give.
    processor.process(action(actions::SetPositionZ, 1, {0.5f, 0, 0}, normalised));
    EXPECT_EQ(source.getZ(), 3.0f);
    // 0 + 2 * 10 = 20, twice as far out as the wall of the box.
    processor.process(action(actions::SetPositionX, 1, {2.0f, 0, 0}, normalised));
    EXPECT_EQ(source.getX(), 20.0f) << "no clamp";

    // The box is read afresh for every action; a flat axis maps everything to its minimum.
    trees.venue.getBoundaries().setBounds({{0.0f, 2.0f, 0.0f}, {100.0f, 2.0f, 10.0f}}, nullptr);
    // x now has centre 50 and half size 50, so -0.5 gives 50 - 25 = 25. y has no extent and gives
    // 2 for 0.7. z is not part of this action and keeps the 3 from before.
    processor.process(action(actions::SetPositionXY, 1, {-0.5f, 0.7f, 0}, normalised));
    EXPECT_EQ(source.getPosition(), Vec3(25.0f, 2.0f, 3.0f));
}

TEST_F(ImmersiveProcessor, NonFiniteValuesWriteNothing)
{
    auto source = addSource("Voice", 1);
    osc::ImmersiveActionProcessor processor(sources(), trees.venue.getBoundaries());
    LogSince log;
    // A copy of the whole show, so the comparison at the end also catches a write to a property or
    // source that no action here names.
    const auto before = trees.copy();

    // One bad value stops the whole action: x and y are finite but must not be written either, or
    // the source would end up half moved.
    processor.process(action(actions::SetPositionXYZ, 1, {1.0f, 2.0f, notANumber}));
    processor.process(action(actions::SetPositionX, 1, {std::numeric_limits<float>::infinity(), 0, 0}));
    // Finite, but beyond float once mapped onto the box.
    processor.process(action(actions::SetPositionX, 1, {3e38f, 0, 0}, osc::modes::normalised));
    processor.process(action(actions::SetSize, 1, {notANumber, 0, 0}));
    processor.process(action(actions::SetYaw, 1, {-std::numeric_limits<float>::infinity(), 0, 0}));
    processor.process(action(actions::SetPanMode, 1, {notANumber, 0, 0}));
    // The pan mode is picked by a whole number. 1e30 is finite but fits no integer type, and
    // converting such a float is undefined in C++, so it has to be refused before the conversion.
    processor.process(action(actions::SetPanMode, 1, {1e30f, 0, 0}));

    EXPECT_TRUE(trees.equals(before));
    EXPECT_FALSE(log.contains("ERROR"));
}

TEST_F(ImmersiveProcessor, ShapeGainOrientationAndPanModeAreWrittenUnconverted)
{
    auto source = addSource("Voice", 2);
    osc::ImmersiveActionProcessor processor(sources(), trees.venue.getBoundaries());

    processor.process(action(actions::SetSize, 2, {2.0f, 0, 0}));
    processor.process(action(actions::SetGain, 2, {-3.0f, 0, 0}));
    processor.process(action(actions::SetWidth, 2, {0.5f, 0, 0}));
    processor.process(action(actions::SetYaw, 2, {90.0f, 0, 0}));
    processor.process(action(actions::SetPitch, 2, {-45.5f, 0, 0}));
    // Two full turns stay 720; angles are not wrapped into a single turn.
    processor.process(action(actions::SetRoll, 2, {720.0f, 0, 0}));
    EXPECT_EQ(source.getSize(), 2.0f);
    EXPECT_EQ(source.getGain(), -3.0f);
    EXPECT_EQ(source.getWidth(), 0.5f);
    EXPECT_EQ(source.getYaw(), 90.0) << "degrees stay degrees";
    EXPECT_EQ(source.getPitch(), -45.5);
    EXPECT_EQ(source.getRoll(), 720.0);

    // Both modes are listed for each value, since an action changes at most one of them and the
    // other has to stay as it was.
    struct Case
    {
        float value;
        SpatialPanMode spatial;
        PerformerPanMode performer;
    };
    // The rows build on each other and must stay in this order. 0 and 1 choose amp and wav for the
    // spatial mode, 2 and 3 choose precedence and minDelay for the performer mode. Fractions are
    // cut towards zero: 1.9 counts as 1 and -0.5 as 0, so both change the spatial mode. 4 and -1
    // lie outside and leave both modes alone.
    for (const auto& [value, spatial, performer] : std::vector<Case>{
             {3.0f, SpatialPanMode::wav, PerformerPanMode::minDelay},
             {0.0f, SpatialPanMode::amp, PerformerPanMode::minDelay},
             {1.9f, SpatialPanMode::wav, PerformerPanMode::minDelay},
             {2.0f, SpatialPanMode::wav, PerformerPanMode::precedence},
             {-0.5f, SpatialPanMode::amp, PerformerPanMode::precedence},
             {4.0f, SpatialPanMode::amp, PerformerPanMode::precedence},
             {-1.0f, SpatialPanMode::amp, PerformerPanMode::precedence},
         })
    {
        SCOPED_TRACE(value);
        processor.process(action(actions::SetPanMode, 2, {value, 0, 0}));
        EXPECT_EQ(source.getSpatialPanMode(), spatial);
        EXPECT_EQ(source.getPerformerPanMode(), performer);
    }
}

TEST_F(ImmersiveProcessor, UnknownActionsAreLoggedOnlyForSourcesThatExist)
{
    addSource("Voice", 2);
    osc::ImmersiveActionProcessor processor(sources(), trees.venue.getBoundaries());
    LogSince log;
    const auto before = trees.copy();
    // Source 2 exists but has no delay to set, so the action is logged and nothing is written.
    processor.process(action(actions::SetDelay, 2, {1.0f, 0, 0}));
    // No source has id 3, so the action is dropped before its name is looked at. That keeps the
    // count below at one.
    processor.process(action(actions::SetDelay, 3, {1.0f, 0, 0}));
    processor.process(action(actions::SetMute, std::string("Nobody"), {1.0f, 0, 0}));
    EXPECT_TRUE(trees.equals(before));
    EXPECT_EQ(log.count("Unhandled input channel action: SetDelay"), 1);
    EXPECT_FALSE(log.contains("SetMute"));
}

TEST_F(ImmersiveProcessor, NamesMatchExactlyAndTheEarlierSourceWins)
{
    auto first = addSource("Guitar", 1);
    auto second = addSource("Guitar", 2);
    auto lower = addSource("guitar", 3);
    osc::ImmersiveActionProcessor processor(sources(), trees.venue.getBoundaries());

    processor.process(action(actions::SetGain, std::string("Guitar"), {-6.0f, 0, 0}));
    EXPECT_EQ(first.getGain(), -6.0f);
    EXPECT_EQ(second.getGain(), 0.0f);
    EXPECT_EQ(lower.getGain(), 0.0f);
    // Differs from the stored names in case alone and matches none of them, so the -6 from before
    // stays.
    processor.process(action(actions::SetGain, std::string("GUITAR"), {-9.0f, 0, 0}));
    EXPECT_EQ(first.getGain(), -6.0f);
}

TEST_F(ImmersiveProcessor, TheIdIndexFollowsTheSources)
{
    auto first = addSource("A", 3);
    auto second = addSource("B", 3);
    osc::ImmersiveActionProcessor processor(sources(), trees.venue.getBoundaries());
    // Addresses by id and by name go through the same action, and each call uses a new size so
    // that a write can be told from an earlier one.
    const auto setSize = [&](osc::Target target, float size) {
        processor.process(action(actions::SetSize, std::move(target), {size, 0, 0}));
    };

    setSize(3, 1.0f);
    EXPECT_EQ(first.getSize(), 1.0f) << "the first filed of two with one id";
    // 80 is the size a source has before anything is written to it.
    EXPECT_EQ(second.getSize(), 80.0f);

    first.setOscId(5, nullptr);
    // With the first source moved to id 5, id 3 has to pass to the second one, which it had been
    // hiding. An index that merely dropped the old entry would lose it.
    setSize(3, 2.0f);
    setSize(5, 3.0f);
    EXPECT_EQ(second.getSize(), 2.0f);
    EXPECT_EQ(first.getSize(), 3.0f);

    // An empty text clears the id: no longer reachable by id, still by name.
    first.getValueTree().setProperty(ids::SOURCE::oscId, "", nullptr);
    setSize(5, 4.0f);
    EXPECT_EQ(first.getSize(), 3.0f);
    setSize(std::string("A"), 4.0f);
    EXPECT_EQ(first.getSize(), 4.0f);

    // Added later: reachable at once; removed: actions for its id are dropped.
    auto third = addSource("C", 9);
    setSize(9, 5.0f);
    EXPECT_EQ(third.getSize(), 5.0f);
    // The reader still holds its tree after the removal, so the size can be read below to show
    // that the next action did not reach it.
    sources().removeSource(third.getUuid());
    setSize(9, 6.0f);
    EXPECT_EQ(third.getSize(), 5.0f);

    // Other properties of a source, and unrelated trees below the collection, change nothing.
    second.setName("B2", nullptr);
    setSize(3, 7.0f);
    EXPECT_EQ(second.getSize(), 7.0f);
}

TEST_F(ImmersiveProcessor, TwoSourcesWithOneUuidLeaveNoStaleEntries)
{
    auto first = addSource("A", 1);
    auto second = addSource("B", 2);
    // A damaged show: the second source carries the first one's uuid.
    second.getValueTree().setProperty(ids::_special::uuid, first.getValueTree()[ids::_special::uuid],
                                      nullptr);
    // Created after the damage, so the index is built from two sources with one uuid and different
    // ids.
    osc::ImmersiveActionProcessor processor(sources(), trees.venue.getBoundaries());

    auto collection = sources().getValueTree();
    // Removed as a tree, because the shared uuid does not say which source is meant.
    collection.removeChild(second.getValueTree(), nullptr);
    processor.process(action(actions::SetSize, 2, {1.0f, 0, 0}));
    EXPECT_EQ(second.getSize(), 80.0f) << "the removed source is out of the index";
    // Removing the second source must not take the first one's entry along, even though the uuids
    // are equal.
    processor.process(action(actions::SetSize, 1, {2.0f, 0, 0}));
    EXPECT_EQ(first.getSize(), 2.0f);

    collection.removeChild(first.getValueTree(), nullptr);
    processor.process(action(actions::SetSize, 1, {3.0f, 0, 0}));
    EXPECT_EQ(first.getSize(), 2.0f);
}

// Over UDP: a handler in the shape of the built-in ones turns "/immersive/<id or name>/<action>"
// with its numbers (and "prop" for normalised positions) into actions for the processor.

namespace
{

class ImmersiveTestHandler : public osc::Handler
{
public:
    // Returns false for an address it does not understand and queues nothing then. Sources are not
    // touched here: the queued action is applied later, by whoever drains the queue.
    bool handle(std::string_view address, const juce::OSCMessage& message) override
    {
        if (osc::popFirstSegment(address) != "/immersive")
            return false;
        // Each call takes the next segment off the front of the address, so the order of these
        // calls is the order of the parts: group, target, action name.
        const auto target = osc::parseTargetSegment(osc::popFirstSegment(address));
        auto name = osc::popFirstSegment(address);
        // The segment still has its leading slash, so fewer than two characters means that there
        // is no action name.
        if (!target || name.size() < 2)
            return false;
        name.remove_prefix(1);

        Action action{osc::groups::Immersive, juce::Identifier(juce::String(std::string(name))), *target};
        const auto numbers = osc::collectNumbers(message);
        // At most three numbers fit; with fewer, the remaining values stay as the action was
        // created.
        std::copy_n(numbers.begin(), std::min<std::size_t>(numbers.size(), 3), action.values.begin());
        // A message without arguments gives -1 here, which the check below has to catch before
        // indexing.
        const auto last = message.size() - 1;
        if (last >= 0 && message[last].isString() && message[last].getString() == "prop")
            action.mode = osc::modes::normalised;
        queue.push(std::move(action));
        return true;
    }

    selvane::LockedQueue<Action> queue;
};

} // namespace

TEST_F(ImmersiveProcessor, ActionsOverUdpMoveTurnAndShapeSourcesByIdOrName)
{
    auto drums = addSource("Drums", 4);
    auto guitar = addSource("Guitar", 7);
    osc::ImmersiveActionProcessor processor(sources(), trees.venue.getBoundaries());

    OSCModule module;
    module.setEnabled(true);
    auto handler = std::make_unique<ImmersiveTestHandler>();
    // Taken before the handler is moved into the module. Moving the unique_ptr leaves the handler
    // where it is, so the reference stays valid as long as the module keeps it.
    auto& queue = handler->queue;
    module.addHandler(std::move(handler));
    const auto port = openOnLoopback(module);
    ASSERT_GT(port, 0);

    // Stands in for the show's own draining: the timer runs on the message thread while pumpUntil
    // pumps it, so sources are written there. Declared after the module, it is destroyed first and
    // stops before the queue goes away.
    struct Drain : juce::Timer
    {
        Drain(selvane::LockedQueue<Action>& q, osc::ActionProcessor& p)
            : queue(q)
            , processor(p)
        {
            startTimer(20);
        }
        void timerCallback() override { osc::drainActions(queue, processor); }
        selvane::LockedQueue<Action>& queue;
        osc::ActionProcessor& processor;
    } drain(queue, processor);

    Sender sender;
    const auto sendAndWait =
        [&](const std::string& address, const std::vector<Arg>& args, const std::function<bool()>& done)
    {
        SCOPED_TRACE(address);
        // The result must not be there yet, or the wait would pass without the message having done
        // anything.
        ASSERT_FALSE(done());
        ASSERT_TRUE(sender.send(port, message(address, args)));
        EXPECT_TRUE(pumpUntil(done));
    };

    // The "prop" at the end makes this normalised: 0, 1 and -1 become 0, 5 and 0 in the fixture's
    // box.
    sendAndWait("/immersive/4/SetPositionXYZ", {f32(0.0f), f32(1.0f), f32(-1.0f), str("prop")},
                [&] { return drums.getPosition() == Vec3(0.0f, 5.0f, 0.0f); });
    // Integers and floats may be mixed; the -2 arrives as -2.0.
    sendAndWait("/immersive/Guitar/SetPositionXYZ", {f32(1.5f), i32(-2), f32(2.5f)},
                [&] { return guitar.getPosition() == Vec3(1.5f, -2.0f, 2.5f); });
    sendAndWait("/immersive/Guitar/SetPositionZ", {f32(0.5f), str("prop")},
                [&] { return guitar.getZ() == 3.0f; });
    sendAndWait("/immersive/4/SetYaw", {f32(90.0f)}, [&] { return drums.getYaw() == 90.0; });
    sendAndWait("/immersive/Drums/SetPitch", {i32(-30)}, [&] { return drums.getPitch() == -30.0; });
    sendAndWait("/immersive/7/SetRoll", {f32(12.5f)}, [&] { return guitar.getRoll() == 12.5; });
    sendAndWait("/immersive/7/SetSize", {f32(2.0f)}, [&] { return guitar.getSize() == 2.0f; });
    sendAndWait("/immersive/Drums/SetWidth", {f32(0.5f)}, [&] { return drums.getWidth() == 0.5f; });
    sendAndWait("/immersive/4/SetGain", {f32(-3.0f)}, [&] { return drums.getGain() == -3.0f; });
    // Leading zeros do not matter: "007" is read as the number 7 and finds Guitar by its id.
    sendAndWait("/immersive/007/SetPanMode", {i32(0)},
                [&] { return guitar.getSpatialPanMode() == SpatialPanMode::amp; });
}
