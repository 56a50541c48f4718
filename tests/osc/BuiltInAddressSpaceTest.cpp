/*
 * OSC messages under /selvane are turned into changes of the show's trees, and these tests check
 * which messages are consumed and what they change. The first tests call the handlers directly:
 * handle() answers at once whether the message is consumed, while the change waits for the
 * handler's timer. The later tests send messages to the open main port and pump until the trees
 * show the result. Sources are addressed by OSC id or by name, channels by number or by name. The
 * switch for the main input has a handler of its own, which still works while the main input is
 * paused.
 */
#include "osc/handlers/selvane/SelvaneAlwaysOnHandler.h"
#include "osc/handlers/selvane/SelvaneHandler.h"
#include "osc/support/LocalOscShow.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;
using namespace selvane::test::oscwire;
using namespace selvane::test::oscargs;

namespace
{

/** A built-in handler of its own over a local show's trees and hub. */
class SelvaneHandlerTest : public ::testing::Test
{
protected:
    // The ids 7 and 3 are the OSC ids that the direct addresses carry as their first argument.
    SelvaneHandlerTest()
    {
        seven = show.addSource("Seven", 7);
        three = show.addSource("Three", 3);
    }

    // Runs the timer right after the message, so a change queued by this handler is in the trees
    // on return. Changes passed on to child handlers are not covered, since those wait for timers
    // of their own.
    bool handle(std::string_view address, const std::vector<juce::OSCArgument>& args = {})
    {
        const bool consumed = handler.handle(address, oscMessage(args));
        handler.timerCallback();
        return consumed;
    }

    // Must stay above the handler, which is built from this show's trees and hub; members are
    // built in order of declaration and destroyed in reverse.
    LocalOscShow show;
    vt::immersive::SourceReader seven, three;
    osc::SelvaneHandler handler{show.channels(), show.sources(), show.show.getVenueReader().getBoundaries(),
                                show.hub};
};

} // namespace

TEST_F(SelvaneHandlerTest, AddressesItDoesNotServeAreNotConsumed)
{
    // The text of the whole immersive tree is compared at the end, so a change to any source by a
    // refused message would show.
    const auto before = fullText(show.show.getImmersiveReader().getValueTree());
    struct Row
    {
        const char* address;
        std::vector<juce::OSCArgument> args;
    };
    // The first rows have addresses that are incomplete, unknown or differ in case. The rows for
    // x, shape and panmode have a known address but the wrong arguments: the id must be an
    // integer, x and shape need one float after it, and panmode needs an integer. "mainosc" is
    // refused here because another handler serves it.
    const std::vector<Row> rows{
        {"/selvane", {i(7), f(1.0f)}},
        {"/selvane/", {i(7), f(1.0f)}},
        {"/selvane/nothing", {i(7), f(1.0f)}},
        {"/Selvane/x", {i(7), f(1.0f)}},
        {"/other/x", {i(7), f(1.0f)}},
        {"/selvane/input", {s("S1")}},
        {"/selvane/input/", {s("S1")}},
        {"/selvane/input/snapshot", {s("S1")}},
        {"/selvane/venue/channel/1/fader", {f(1.0f)}},
        {"/selvane/x", {f(7.0f), f(1.0f)}},
        {"/selvane/x", {i(7), i(1)}},
        {"/selvane/x", {i(7), f(1.0f), f(2.0f)}},
        {"/selvane/x", {i(7)}},
        {"/selvane/shape", {i(7), s("big")}},
        {"/selvane/panmode", {i(3), f(2.0f)}},
        {"/selvane/mainosc", {s("pause")}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.address);
        EXPECT_FALSE(handle(row.address, row.args));
    }
    EXPECT_EQ(fullText(show.show.getImmersiveReader().getValueTree()), before);
}

TEST_F(SelvaneHandlerTest, DirectSourceAddressesMoveAndShapeSourcesByOscId)
{
    EXPECT_TRUE(handle("/selvane/x", {i(7), f(1.5f)}));
    EXPECT_TRUE(handle("/selvane/y", {i(7), f(-2.0f)}));
    EXPECT_TRUE(handle("/selvane/z", {i(7), f(3.0f)}));
    EXPECT_EQ(seven.getPosition(), Vec3(1.5f, -2.0f, 3.0f));
    // Segments after a known sub-address are ignored, so this is still a plain move in x.
    EXPECT_TRUE(handle("/selvane/x/further/text", {i(7), f(4.0f)}));
    EXPECT_EQ(seven.getX(), 4.0f);
    // "shape" writes the size of the source.
    EXPECT_TRUE(handle("/selvane/shape", {i(3), f(2.5f)}));
    EXPECT_EQ(three.getSize(), 2.5f);

    // One integer selects between two separate properties: 0 and 1 set the spatial pan mode to amp
    // or wav, 2 and 3 set the performer pan mode to precedence or minDelay.
    EXPECT_TRUE(handle("/selvane/panmode", {i(3), i(1)}));
    EXPECT_EQ(three.getSpatialPanMode(), SpatialPanMode::wav);
    EXPECT_TRUE(handle("/selvane/panmode", {i(3), i(0)}));
    EXPECT_EQ(three.getSpatialPanMode(), SpatialPanMode::amp);
    EXPECT_TRUE(handle("/selvane/panmode", {i(3), i(3)}));
    EXPECT_EQ(three.getPerformerPanMode(), PerformerPanMode::minDelay);
    EXPECT_TRUE(handle("/selvane/panmode", {i(3), i(2)}));
    EXPECT_EQ(three.getPerformerPanMode(), PerformerPanMode::precedence);

    // An id no source carries is consumed and changes nothing.
    const auto before = fullText(show.show.getImmersiveReader().getValueTree());
    EXPECT_TRUE(handle("/selvane/x", {i(99), f(1.0f)}));
    EXPECT_EQ(fullText(show.show.getImmersiveReader().getValueTree()), before);
}

TEST_F(SelvaneHandlerTest, ChildrenReceiveTheRestOfTheAddress)
{
    // A true result only says that a child took the message; the value is checked further down,
    // once the child's timer has run.
    EXPECT_TRUE(handle("/selvane/input/channel/2/fader", {f(-6.0f)}));
    EXPECT_TRUE(handle("/selvane/output/channel/2/mute", {i(1)}));
    EXPECT_TRUE(handle("/selvane/immersive/source/Seven/size", {f(3.0f)}));
    EXPECT_TRUE(handle("/selvane/input/snapshot/load", {s("none")}));
    EXPECT_TRUE(handle("/selvane/output/snapshot/save", {s("none")}));
    EXPECT_TRUE(handle("/selvane/venue/snapshot/load", {s("none")}));
    EXPECT_TRUE(handle("/selvane/immersive/snapshot/load", {s("none"), f(1.0f)}));
    // Two strings do not fit a snapshot address, and "position" in the next line is no sub-address
    // of a source, so the child's refusal comes back through the parent as false.
    EXPECT_FALSE(handle("/selvane/input/snapshot/save", {s("a"), s("b")}));
    EXPECT_FALSE(handle("/selvane/immersive/source/7/position", {f(1.0f)}));

    // The children apply on their own timers.
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            // Channel numbers in addresses start at 1 and list indexes at 0, so channel 2 is
            // element [1].
            return show.channels().getInputChannels()[1].getGain() == -6.0f &&
                   show.channels().getOutputChannels()[1].getMute() && seven.getSize() == 3.0f;
        }));
}

TEST(SelvaneAlwaysOnHandler, PauseAndPlaySwitchMainOscAndOnlyTheLastSwitchOfATickCounts)
{
    vt::OscReader osc;
    Enabled enabled(osc.getMainOsc());
    osc::SelvaneAlwaysOnHandler handler(enabled);
    // A second reader of the same setting, so the checks see what the handler wrote through
    // `enabled`.
    const auto mainOsc = osc.getMainOsc();

    const auto send = [&](std::string_view address, const std::vector<juce::OSCArgument>& args)
    { return handler.handle(address, oscMessage(args)); };

    EXPECT_TRUE(send("/selvane/mainosc", {s("pause")}));
    EXPECT_TRUE(mainOsc.isEnabled()) << "written by the timer, not the receiver thread";
    handler.timerCallback();
    EXPECT_FALSE(mainOsc.isEnabled());

    // Three switches arrive before one tick. The last one is "play", so the port ends up enabled,
    // and the extra segment in its address does not matter.
    EXPECT_TRUE(send("/selvane/mainosc", {s("play")}));
    EXPECT_TRUE(send("/selvane/mainosc", {s("pause")}));
    EXPECT_TRUE(send("/selvane/mainosc/ignored", {s("play")}));
    handler.timerCallback();
    EXPECT_TRUE(mainOsc.isEnabled());

    // Starting from enabled, pause, play, pause ends disabled. Together with the block above, this
    // shows that the last switch decides in both directions.
    EXPECT_TRUE(send("/selvane/mainosc", {s("pause")}));
    EXPECT_TRUE(send("/selvane/mainosc", {s("play")}));
    EXPECT_TRUE(send("/selvane/mainosc", {s("pause")}));
    handler.timerCallback();
    EXPECT_FALSE(mainOsc.isEnabled());

    // The words are case-sensitive: "Play" has the right form, one string, and is consumed without
    // effect. The refused messages below fail on the number or type of arguments or on the
    // address. The port is disabled at this point, so a "play" taken by mistake would show after
    // the tick.
    EXPECT_TRUE(send("/selvane/mainosc", {s("Play")})) << "consumed, no effect";
    EXPECT_FALSE(send("/selvane/mainosc", {}));
    EXPECT_FALSE(send("/selvane/mainosc", {i(1)}));
    EXPECT_FALSE(send("/selvane/mainosc", {s("play"), s("play")}));
    EXPECT_FALSE(send("/selvane", {s("play")}));
    EXPECT_FALSE(send("/selvane/x", {s("play")}));
    EXPECT_FALSE(send("/mainosc", {s("play")}));
    handler.timerCallback();
    EXPECT_FALSE(mainOsc.isEnabled());
}

namespace
{

/** The main port open, with two sources and named channels. */
class MainPort : public MainPortTest
{
protected:
    MainPort()
    {
        guitar = show.addSource("Guitar", 5);
        voice = show.addSource("Voice", 7);
        // Index 2 is channel 3, so "Kick" names input 3; "MainL" names output 1.
        show.channels().getInputChannels()[2].setName("Kick", nullptr);
        show.channels().getOutputChannels()[0].setName("MainL", nullptr);
    }

    vt::immersive::SourceReader guitar, voice;
};

} // namespace

TEST_F(MainPort, TheWholeAddressSpaceUnderSelvaneChangesTheTrees)
{
    auto inputs = show.channels().getInputChannels();
    auto outputs = show.channels().getOutputChannels();

    // Each message sets a different property or channel, so the single wait below can check them
    // all whatever order they are applied in.
    send("/selvane/input/channel/1/fader", {f32(-12.0f)});
    send("/selvane/input/channel/Kick/mute", {i32(1)});
    send("/selvane/input/channel/2/delay", {f32(3.5f)});
    send("/selvane/input/channel/2/solo", {i32(1)});
    send("/selvane/input/channel/2/pol", {i32(1)});
    send("/selvane/output/channel/MainL/fader", {f32(-3.0f)});
    send("/selvane/output/channel/2/delay", {f32(1.25f)});
    send("/selvane/output/channel/3/mute", {i32(1)});
    // A switch accepts floats as well; 0.5 is above zero and means on.
    send("/selvane/output/channel/3/solo", {f32(0.5f)});
    send("/selvane/output/channel/3/pol", {i32(1)});
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            return inputs[0].getGain() == -12.0f && inputs[2].getMute() && inputs[1].getDelay() == 3.5f &&
                   inputs[1].getSolo() && inputs[1].getPolarisationFlip() && outputs[0].getGain() == -3.0f &&
                   outputs[1].getDelay() == 1.25f && outputs[2].getMute() && outputs[2].getSolo() &&
                   outputs[2].getPolarisationFlip();
        }));

    // Every source sub-address; "prop" places the value on the venue box.
    show.show.getVenueReader().getBoundaries().setBounds({{-10.0f, -5.0f, 0.0f}, {10.0f, 5.0f, 4.0f}},
                                                         nullptr);
    // Guitar starts at (1, 2, 3), "yz" makes it (1, 6, 7), and x = 0.5 with "prop" lands at 5: the
    // box runs from -10 to 10 in x, and 0.5 is half way from its centre to the upper wall.
    send("/selvane/immersive/source/5/xyz", {f32(1.0f), f32(2.0f), f32(3.0f)});
    send("/selvane/immersive/source/Guitar/yz", {f32(6.0f), f32(7.0f)});
    send("/selvane/immersive/source/5/x", {f32(0.5f), str("prop")});
    // Voice is put together from partial moves: x and y become 1 and 2, "xz" sets x to 3 and z to
    // 4, then y becomes 8 and z becomes -1, giving (3, 8, -1). The last value is sent as an
    // integer and accepted.
    send("/selvane/immersive/source/7/xy", {f32(1.0f), f32(2.0f)});
    send("/selvane/immersive/source/7/xz", {f32(3.0f), f32(4.0f)});
    send("/selvane/immersive/source/Voice/y", {f32(8.0f)});
    send("/selvane/immersive/source/7/z", {i32(-1)});
    send("/selvane/immersive/source/Voice/gain", {f32(-6.0f)});
    send("/selvane/immersive/source/Voice/size", {f32(3.5f)});
    send("/selvane/immersive/source/7/yaw", {f32(45.0f)});
    send("/selvane/immersive/source/7/pitch", {f32(-10.0f)});
    send("/selvane/immersive/source/7/roll", {f32(20.0f)});
    send("/selvane/immersive/source/7/width", {f32(0.25f)});
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            return guitar.getPosition() == Vec3(5.0f, 6.0f, 7.0f) &&
                   voice.getPosition() == Vec3(3.0f, 8.0f, -1.0f) && voice.getGain() == -6.0f &&
                   voice.getSize() == 3.5f && voice.getYaw() == 45.0 && voice.getPitch() == -10.0 &&
                   voice.getRoll() == 20.0 && voice.getWidth() == 0.25f;
        }));

    // The direct addresses write some of the same properties as the messages above, such as
    // Voice's size. They are sent after the wait, since the two routes apply on different timers
    // and could otherwise overtake each other.
    send("/selvane/x", {i32(7), f32(-1.5f)});
    send("/selvane/y", {i32(7), f32(9.0f)});
    send("/selvane/z", {i32(5), f32(1.25f)});
    send("/selvane/shape", {i32(7), f32(2.0f)});
    send("/selvane/panmode", {i32(5), i32(1)});
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            return voice.getX() == -1.5f && voice.getY() == 9.0f && guitar.getZ() == 1.25f &&
                   voice.getSize() == 2.0f && guitar.getSpatialPanMode() == SpatialPanMode::wav;
        }));
}

TEST_F(MainPort, PauseStopsTheMainInputAndPlayRestoresIt)
{
    // Records the values written to Voice's x, so a move applied and then overwritten would still
    // be noticed.
    ValueRecorder xs(voice.getValueTree(), ids::SOURCE::x);

    send("/selvane/mainosc", {str("pause")});
    // The pause takes effect on a timer, so the gate must be seen closed before the bundle is
    // sent.
    ASSERT_TRUE(pumpUntil([&] { return !show.mainOsc().isEnabled(); }));
    EXPECT_FALSE(show.oscManager.getMainModule().isEnabled());

    // Dispatched in order on the receiver thread: the move meets the closed gate, then "play"
    // still reaches the always-on handler.
    ASSERT_TRUE(sender.send(port, bundle({message("/selvane/x", {i32(7), f32(1.5f)}),
                                          message("/selvane/input/channel/1/fader", {f32(-20.0f)}),
                                          message("/selvane/mainosc", {str("play")})})));
    ASSERT_TRUE(pumpUntil([&] { return show.mainOsc().isEnabled(); }));
    EXPECT_TRUE(show.oscManager.getMainModule().isEnabled());

    // A move sent after "play" must arrive. Once it has, the recorder would also hold 1.5 if the
    // paused move had merely been delayed.
    send("/selvane/x", {i32(7), f32(2.5f)});
    ASSERT_TRUE(pumpUntil([&] { return voice.getX() == 2.5f; }));
    EXPECT_EQ(xs.values, (std::vector<float>{2.5f})) << "nothing sent while paused was applied";
    EXPECT_NE(show.channels().getInputChannels()[0].getGain(), -20.0f);
}
