/*
 * Channel messages are checked on two levels: sent over UDP to the handlers of a running module,
 * and as ready-made actions given straight to the channel processors. Over UDP a result is not
 * there at once, so each check sends its message, then a marker address that no handler consumes.
 * When the marker has come through, the earlier messages have been handled and their changes
 * applied. The list of unconsumed addresses also tells whether the message itself was taken. The
 * processor tests need no waiting, because process() writes the trees before it returns.
 */
#include "osc/support/ChannelsModuleTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace selvane;
using namespace selvane::test;
using namespace selvane::test::oscwire;
using osc::Action;
using osc::ChannelType;
namespace actions = osc::actions;

namespace
{

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Takes the channel number as used in addresses, starting at 1. The number is not checked here, so
// it must lie between 1 and the channel count.
vt::InputChannelReader input(const ShowTrees& trees, int number)
{
    return trees.channels.getInputChannels()[number - 1];
}

vt::OutputChannelReader output(const ShowTrees& trees, int number)
{
    return trees.channels.getOutputChannels()[number - 1];
}

/** Named channels behind the channel handlers of a module on 127.0.0.1. */
class ChannelsOverUdp : public ChannelsModuleTest
{
protected:
    void SetUp() override
    {
        // Inputs 2 and 5 share the name "Kick" and input 4 differs from it only in case, which
        // sets up the tests for exact matching and for duplicates.
        input(trees, 2).setName("Kick", nullptr);
        input(trees, 4).setName("kick", nullptr);
        input(trees, 5).setName("Kick", nullptr);
        output(trees, 3).setName("MainL", nullptr);
        ChannelsModuleTest::SetUp();
    }

    /** Sends and waits until the condition holds; the condition must not hold before. */
    void expectChange(const std::string& address, const std::vector<Arg>& args,
                      const std::function<bool()>& changed)
    {
        SCOPED_TRACE(address);
        // A condition that already holds would let the wait below succeed without the message
        // having done anything.
        ASSERT_FALSE(changed()) << "the row changes nothing";
        const auto unconsumedBefore = unconsumed->count();
        ASSERT_TRUE(sender.send(port, message(address, args)));
        EXPECT_TRUE(pumpUntil(changed));
        settle();
        // The one additional entry is the marker sent by settle(). Had the message been left over
        // too, the count would have grown by two.
        EXPECT_EQ(unconsumed->count(), unconsumedBefore + 1) << "consumed";
    }

    /** Sends, makes sure the message has been handled and anything it queued applied, and
        says whether the trees are unchanged. */
    void expectNoChange(const std::string& address, const std::vector<Arg>& args, bool consumed)
    {
        SCOPED_TRACE(address);
        const auto before = trees.copy();
        // Keeps the whole list instead of a count, because the position of the next new entry is
        // needed below.
        const auto unconsumedBefore = unconsumed->addresses();
        ASSERT_TRUE(sender.send(port, message(address, args)));
        settle();
        EXPECT_TRUE(trees.equals(before));
        const auto seen = unconsumed->addresses();
        ASSERT_GE(seen.size(), unconsumedBefore.size() + 1);
        // Messages are handled in the order sent, so the first new entry is the message itself if
        // nobody consumed it, and the marker if somebody did.
        const bool sawIt = seen[unconsumedBefore.size()] == address;
        EXPECT_EQ(!sawIt, consumed);
    }

    /** Makes sure every message sent so far has been handled and what it queued applied. */
    void settle() { ChannelsModuleTest::settle("/marker/" + std::to_string(++markers)); }

    // Gives each marker an address of its own, so a late marker cannot be mistaken for the current
    // one.
    int markers = 0;
};

} // namespace

TEST_F(ChannelsOverUdp, EveryRowOfTheSubAddressTableChangesItsChannelProperty)
{
    // Inputs
    expectChange("/selvane/input/channel/3/fader", {f32(-12.5f)},
                 [&] { return input(trees, 3).getGain() == -12.5f; });
    // Integers are accepted where a level is expected and are stored as floats.
    expectChange("/selvane/input/channel/3/fader", {i32(-6)},
                 [&] { return input(trees, 3).getGain() == -6.0f; });
    // 40 is stored as sent; this address does not limit the gain to the 24 dB that the EQ and
    // make-up gains below stop at.
    expectChange("/selvane/input/channel/3/fader", {f32(40.0f)},
                 [&] { return input(trees, 3).getGain() == 40.0f; });
    expectChange("/selvane/input/channel/3/delay", {f32(12.25f)},
                 [&] { return input(trees, 3).getDelay() == 12.25f; });
    expectChange("/selvane/input/channel/1/mute", {i32(1)}, [&] { return input(trees, 1).getMute(); });
    expectChange("/selvane/input/channel/1/mute", {i32(0)}, [&] { return !input(trees, 1).getMute(); });
    // Switches are on for values above zero and off otherwise: 0.5 and 7 switch on, while -0.0 and
    // -3 switch off. Each pair switches on first, so the second row has something to change.
    expectChange("/selvane/input/channel/8/solo", {f32(0.5f)}, [&] { return input(trees, 8).getSolo(); });
    expectChange("/selvane/input/channel/8/solo", {f32(-0.0f)}, [&] { return !input(trees, 8).getSolo(); });
    expectChange("/selvane/input/channel/6/pol", {i32(7)},
                 [&] { return input(trees, 6).getPolarisationFlip(); });
    expectChange("/selvane/input/channel/6/pol", {f32(-3.0f)},
                 [&] { return !input(trees, 6).getPolarisationFlip(); });

    // Outputs
    expectChange("/selvane/output/channel/2/mute", {i32(1)}, [&] { return output(trees, 2).getMute(); });
    expectChange("/selvane/output/channel/2/mute", {i32(0)}, [&] { return !output(trees, 2).getMute(); });
    expectChange("/selvane/output/channel/2/mute", {f32(0.5f)}, [&] { return output(trees, 2).getMute(); });
    // A negative number is not taken as "non-zero, so on": -1 switches the mute off again.
    expectChange("/selvane/output/channel/2/mute", {i32(-1)}, [&] { return !output(trees, 2).getMute(); });
    expectChange("/selvane/output/channel/4/fader", {f32(-3.5f)},
                 [&] { return output(trees, 4).getGain() == -3.5f; });
    expectChange("/selvane/output/channel/1/delay", {i32(25)},
                 [&] { return output(trees, 1).getDelay() == 25.0f; });
    expectChange("/selvane/output/channel/1/solo", {i32(1)}, [&] { return output(trees, 1).getSolo(); });
    expectChange("/selvane/output/channel/1/pol", {i32(1)},
                 [&] { return output(trees, 1).getPolarisationFlip(); });
}

TEST_F(ChannelsOverUdp, ChannelsAreFoundByNumberOrExactName)
{
    // Inputs 2 and 5 both match "Kick", and the lower one is taken. Input 4, "kick", is not
    // matched, as case counts.
    expectChange("/selvane/input/channel/Kick/solo", {i32(1)}, [&] { return input(trees, 2).getSolo(); });
    EXPECT_FALSE(input(trees, 4).getSolo()) << "kick is another name";
    EXPECT_FALSE(input(trees, 5).getSolo()) << "the lower number wins";
    expectChange("/selvane/output/channel/MainL/fader", {f32(-1.0f)},
                 [&] { return output(trees, 3).getGain() == -1.0f; });

    // Leading digits make a number, the rest of the segment does not matter.
    expectChange("/selvane/input/channel/3abc/pol", {i32(1)},
                 [&] { return input(trees, 3).getPolarisationFlip(); });
    // Leading zeros are harmless: 007 is read as channel 7.
    expectChange("/selvane/input/channel/007/mute", {i32(1)}, [&] { return input(trees, 7).getMute(); });
    // What follows the sub-address is ignored; non-numeric arguments are skipped; the first
    // number counts.
    expectChange("/selvane/input/channel/3/delay/anything", {f32(4.0f)},
                 [&] { return input(trees, 3).getDelay() == 4.0f; });
    // The string is passed over and 2.0, the first number after it, is used.
    expectChange("/selvane/input/channel/3/delay", {str("x"), f32(2.0f)},
                 [&] { return input(trees, 3).getDelay() == 2.0f; });
    expectChange("/selvane/input/channel/3/delay", {f32(1.5f), f32(7.0f)},
                 [&] { return input(trees, 3).getDelay() == 1.5f; });
}

TEST_F(ChannelsOverUdp, UnusableMessagesChangeNothing)
{
    // Starts before the first message, so the check at the end covers every row of this test.
    LogSince log;
    // Known sub-addresses are consumed even when they change nothing.
    expectNoChange("/selvane/input/channel/0/mute", {i32(1)}, true);
    expectNoChange("/selvane/input/channel/9/mute", {i32(1)}, true);  // beyond the 8 inputs
    expectNoChange("/selvane/output/channel/5/mute", {i32(1)}, true); // beyond the 4 outputs
    expectNoChange("/selvane/input/channel/999/mute", {i32(1)}, true);
    expectNoChange("/selvane/input/channel/-1/pol", {i32(1)}, true); // the name "-1"
    expectNoChange("/selvane/input/channel/Snare/pol", {i32(1)}, true);
    // Without a number among the arguments there is nothing to write. The text "2.0" in the next
    // row is not converted, so it counts as no number either.
    expectNoChange("/selvane/input/channel/3/delay", {}, true);
    expectNoChange("/selvane/input/channel/3/delay", {str("2.0")}, true);
    // Both numbers are too large for a 32-bit int, the second by just one, as the largest is
    // 2147483647. They must be treated as channels that do not exist and not wrap round to some
    // other number.
    expectNoChange("/selvane/input/channel/99999999999/fader", {f32(1.0f)}, true);
    expectNoChange("/selvane/input/channel/2147483648/fader", {f32(1.0f)}, true);
    // NaN and infinity are consumed but never written. This holds for switches too, although
    // infinity is above zero and would otherwise mean on.
    expectNoChange("/selvane/input/channel/3/fader", {f32(notANumber)}, true);
    expectNoChange("/selvane/output/channel/1/mute", {f32(infinity)}, true);

    // Unknown sub-addresses and malformed channel segments are left to later handlers.
    expectNoChange("/selvane/input/channel/3/Delay", {f32(1.0f)}, false);
    // Here the sub-address is missing; in the next row the channel segment is empty, and after
    // that it is absent. Leaving such messages unconsumed gives later handlers a chance to see
    // them.
    expectNoChange("/selvane/input/channel/3", {f32(1.0f)}, false);
    expectNoChange("/selvane/input/channel//delay", {f32(1.0f)}, false);
    expectNoChange("/selvane/input/channel", {f32(1.0f)}, false);
    expectNoChange("/selvane/output/channel/1/eq", {f32(1.0f)}, false);

    EXPECT_FALSE(log.contains("ERROR")) << "nothing unusable reaches a tree setter";
}

TEST_F(ChannelsOverUdp, MessagesAreAppliedInArrivalOrder)
{
    // Records each gain written, so the test sees the intermediate values and not just the last
    // one.
    ValueRecorder gains(input(trees, 1).getValueTree(), ids::INPUT_CHANNEL::gain_dB);

    std::vector<float> sent;
    for (int i = 1; i <= 20; ++i)
    {
        sent.push_back(static_cast<float>(i));
        ASSERT_TRUE(sender.send(port, message("/selvane/input/channel/1/fader", {f32(sent.back())})));
    }
    // The marker goes out after all twenty messages, so the recorder is complete once it has come
    // through.
    settle();
    // Comparing the whole list shows that the values 1 to 20 were applied in order and that none
    // was merged or skipped.
    EXPECT_EQ(gains.values, sent);
}

// The processor alone: the actions that custom translations produce.

namespace
{

// Both processors work on the same trees, which are declared first because the processors are
// built from their channels.
class ChannelProcessor : public ::testing::Test
{
protected:
    // The target is a channel number or a name. Three values are always passed, and an action that
    // needs fewer ignores the rest. The group is the input group for both processors; which side
    // is written depends on the processor and not on the group.
    Action channelAction(const juce::Identifier& id, osc::Target target, float a, float b = 0.0f,
                         float c = 0.0f)
    {
        return Action{osc::groups::InputChannels, id, std::move(target), {a, b, c}, osc::modes::absolute};
    }

    ShowTrees trees;
    osc::ChannelActionProcessor<ChannelType::Input> inputs{trees.channels};
    osc::ChannelActionProcessor<ChannelType::Output> outputs{trees.channels};
};

} // namespace

TEST_F(ChannelProcessor, EqActionsSetOneBandParameterWithinItsRange)
{
    // These readers look into the live tree, so they show each new value without being fetched
    // again.
    auto bands = input(trees, 1).getEq().getBands();
    // The three values are band, parameter and new value. The band counts from 1 and loses its
    // fraction, so 2.9 is band 2, element [1]. The parameter is 0 for gain, 1 for frequency and 2
    // for Q.
    inputs.process(channelAction(actions::SetEQ, 1, 2.9f, 1.0f, 10.0f));
    EXPECT_EQ(bands[1].getFrequency(), 20.0f) << "band 2 (2.9 truncated), frequency clamped";
    inputs.process(channelAction(actions::SetEQ, 1, 3.0f, 2.0f, 0.0f));
    EXPECT_EQ(bands[2].getQ(), 0.1f);
    // The gain is limited to 24 dB either way: 30 becomes 24 here, and -30 becomes -24 in the last
    // case.
    inputs.process(channelAction(actions::SetEQ, 1, 3.0f, 0.0f, 30.0f));
    EXPECT_EQ(bands[2].getGain(), 24.0f);
    inputs.process(channelAction(actions::SetEQ, 1, 8.0f, 1.0f, 30000.0f));
    EXPECT_EQ(bands[7].getFrequency(), 20000.0f);
    inputs.process(channelAction(actions::SetEQ, 1, 1.0f, 0.0f, -30.0f));
    EXPECT_EQ(bands[0].getGain(), -24.0f);

    const auto before = trees.copy();
    // Only the value itself is clamped. A band outside 1 to 8 or a parameter outside 0 to 2 drops
    // the action, as do NaN and infinity. 1e20 must be refused before it is converted, because
    // turning a float beyond the range of int into an int is undefined in C++.
    for (const auto& values : std::vector<std::array<float, 3>>{{0, 1, 100},
                                                                {9, 1, 100},
                                                                {3, 3, 1},
                                                                {3, -1, 1},
                                                                {-0.5f, 1, 100},
                                                                {1e20f, 1, 100},
                                                                {3, 1e20f, 1},
                                                                {notANumber, 1, 100},
                                                                {3, 1, notANumber},
                                                                {3, 1, infinity}})
        inputs.process(channelAction(actions::SetEQ, 1, values[0], values[1], values[2]));
    EXPECT_TRUE(trees.equals(before));
}

TEST_F(ChannelProcessor, DynamicsAndGainActionsAreClamped)
{
    auto dynamics = output(trees, 2).getDynamics();
    // Starting at 5 makes the clamped result visible: a ratio of 1 can then only come from the
    // action.
    dynamics.getCompressor().setRatio(5.0f, nullptr);
    // The first value selects the parameter and the second sets it: 0 threshold, 1 ratio, 2 knee,
    // 3 attack, 4 release. A ratio of 0.5 is raised to 1, the lowest allowed.
    outputs.process(channelAction(actions::SetCompressor, 2, 1.0f, 0.5f));
    EXPECT_EQ(dynamics.getCompressor().getRatio(), 1.0f);
    outputs.process(channelAction(actions::SetCompressor, 2, 0.0f, 5.0f));
    EXPECT_EQ(dynamics.getCompressor().getThreshold(), 0.0f);
    outputs.process(channelAction(actions::SetCompressor, 2, 4.0f, 500.0f));
    EXPECT_EQ(dynamics.getCompressor().getRelease(), 200.0f);
    outputs.process(channelAction(actions::SetCompressor, 2, 2.0f, 41.0f));
    EXPECT_EQ(dynamics.getCompressor().getKnee(), 40.0f);
    outputs.process(channelAction(actions::SetCompressor, 2, 3.0f, -1.0f));
    EXPECT_EQ(dynamics.getCompressor().getAttack(), 0.0f);
    // The expander uses the same codes for threshold and ratio but has limits of its own: -100
    // stops at -60, and a ratio of 25 stops at 20.
    outputs.process(channelAction(actions::SetExpander, 2, 0.0f, -100.0f));
    EXPECT_EQ(dynamics.getExpander().getThreshold(), -60.0f);
    outputs.process(channelAction(actions::SetExpander, 2, 1.0f, 25.0f));
    EXPECT_EQ(dynamics.getExpander().getRatio(), 20.0f);
    // The gain actions have no parameter code, so the first value is the gain itself.
    outputs.process(channelAction(actions::SetDynamicsGain, 2, 30.0f));
    EXPECT_EQ(dynamics.getMakeup(), 24.0f);
    outputs.process(channelAction(actions::SetEQOverallGain, 2, -30.0f));
    EXPECT_EQ(output(trees, 2).getEq().getGain(), -24.0f);
    EXPECT_EQ(input(trees, 2).getEq().getGain(), 0.0f) << "the output processor writes outputs only";

    const auto before = trees.copy();
    // 5 selects no expander parameter. The actions below carry NaN or infinity, and -infinity is
    // dropped and not clamped to -24.
    outputs.process(channelAction(actions::SetExpander, 2, 5.0f, 1.0f));
    outputs.process(channelAction(actions::SetCompressor, 2, notANumber, 1.0f));
    outputs.process(channelAction(actions::SetCompressor, 2, 1.0f, notANumber));
    outputs.process(channelAction(actions::SetDynamicsGain, 2, -infinity));
    EXPECT_TRUE(trees.equals(before));
}

TEST_F(ChannelProcessor, UnknownActionsAreLoggedOnlyForChannelsThatExist)
{
    LogSince log;
    const auto before = trees.copy();
    // Channel 1 exists, so this action is logged. The two after it name channels that do not exist
    // and end without a log line, which is why the count below is one and not three.
    inputs.process(channelAction(actions::SetWidth, 1, 1.0f));
    inputs.process(channelAction(actions::SetWidth, 99, 1.0f));
    inputs.process(channelAction(actions::SetWidth, std::string("nobody"), 1.0f));
    outputs.process(channelAction(actions::SetPositionX, 4, 1.0f));
    EXPECT_TRUE(trees.equals(before));
    EXPECT_EQ(log.count("Unhandled input channel action: SetWidth"), 1);
    // The action went to the output processor, yet the text says "input": channelAction puts the
    // input group into every action.
    EXPECT_EQ(log.count("Unhandled input channel action: SetPositionX"), 1);
}

TEST_F(ChannelProcessor, TargetsResolveWithinTheChannelCountAndTheNumberRange)
{
    // The trees have 8 inputs and 4 outputs, so 8 is the last input found, and 9 and output 5 give
    // no result.
    EXPECT_EQ(inputs.findChannelNumber(1), Number<512>(1));
    EXPECT_EQ(inputs.findChannelNumber(8), Number<512>(8));
    EXPECT_EQ(inputs.findChannelNumber(9), std::nullopt);
    EXPECT_EQ(inputs.findChannelNumber(0), std::nullopt);
    EXPECT_EQ(inputs.findChannelNumber(-5), std::nullopt);
    // The largest int is refused like other numbers beyond the channel count, without overflowing
    // on the way.
    EXPECT_EQ(inputs.findChannelNumber(std::numeric_limits<int>::max()), std::nullopt);
    EXPECT_EQ(outputs.findChannelNumber(5), std::nullopt);

    input(trees, 6).setName(juce::String::fromUTF8("Stimme \xc3\xa4"), nullptr);
    // The two bytes c3 a4 are one letter in UTF-8. The target holds the same bytes as the name was
    // made from, so the two match.
    EXPECT_EQ(inputs.findChannelNumber(std::string("Stimme \xc3\xa4")), Number<512>(6)) << "names are UTF-8";

    // With 512 inputs the channel count reaches the upper limit of Number<512>: 512 must still be
    // found, while 513 is beyond both limits.
    vt::ChannelsReader full(vt::createDefaultChannelsTree(512, 0));
    osc::ChannelActionProcessor<ChannelType::Input> all(full);
    EXPECT_EQ(all.findChannelNumber(512), Number<512>(512));
    EXPECT_EQ(all.findChannelNumber(513), std::nullopt);
}
