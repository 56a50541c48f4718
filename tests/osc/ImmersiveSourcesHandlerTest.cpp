/*
 * Sends OSC sub-addresses such as /5/x to a sources handler and checks what they do to the sources
 * in the show's trees. The fixture's handle() passes one message in and then runs the timer
 * callback by hand, because a change is queued first and reaches the tree on the tick. The return
 * value tells whether the address was taken, the trees tell whether anything changed. The last
 * test puts the handler behind a router and lets real datagrams and its own timer do the work.
 */
#include "osc/handlers/immersive/ImmersiveSourcesHandler.h"
#include "osc/support/OscTestSupport.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;
using namespace selvane::test::oscwire;
using namespace selvane::test::oscargs;
using vt::immersive::SourceReader;

namespace
{

class SourcesHandler : public ::testing::Test
{
protected:
    SourcesHandler()
    {
        // The scale for "prop" arguments: a value counts half lengths from the middle of the box.
        // So x 0.25 gives 0 + 0.25 * 10 = 2.5, and z 2 gives 2 + 2 * 2 = 6, which is not clamped
        // to the top at 4.
        trees.venue.getBoundaries().setBounds({{-10.0f, -5.0f, 0.0f}, {10.0f, 5.0f, 4.0f}}, nullptr);
        five = addSource(trees.immersive.getSources(), "Five", 5);
        seven = addSource(trees.immersive.getSources(), "Seven", 7);
        guitar = addSource(trees.immersive.getSources(), "Guitar", 3);
        handler = std::make_unique<osc::ImmersiveSourcesHandler>(trees.immersive.getSources(),
                                                                 trees.venue.getBoundaries());
    }

    /** Hands the message to the handler as its receiver would and applies what it queued. */
    bool handle(std::string_view rest, const std::vector<juce::OSCArgument>& args = {})
    {
        const bool consumed = handler->handle(rest, oscMessage(args));
        // The result is already fixed before this tick, so true does not mean that a source
        // changed.
        handler->timerCallback();
        return consumed;
    }

    ShowTrees trees;
    SourceReader five, seven, guitar;
    std::unique_ptr<osc::ImmersiveSourcesHandler> handler;
};

} // namespace

TEST_F(SourcesHandler, EverySubAddressMovesTurnsOrShapesItsSource)
{
    EXPECT_TRUE(handle("/5/x", {f(0.25f)}));
    EXPECT_EQ(five.getX(), 0.25f);
    EXPECT_TRUE(handle("/5/x", {f(0.25f), s("prop")}));
    EXPECT_EQ(five.getX(), 2.5f) << "normalised on the venue box";
    EXPECT_TRUE(handle("/5/x", {i(1)}));
    EXPECT_EQ(five.getX(), 1.0f);
    EXPECT_TRUE(handle("/5/y", {f(-2.0f)}));
    EXPECT_TRUE(handle("/5/z", {f(1.5f)}));
    EXPECT_EQ(five.getPosition(), Vec3(1.0f, -2.0f, 1.5f));

    EXPECT_TRUE(handle("/5/xyz", {f(0.1f), f(0.2f), f(0.3f)}));
    EXPECT_EQ(five.getPosition(), Vec3(0.1f, 0.2f, 0.3f));
    // A pair leaves the third axis alone: xy sets (1, 2), then yz replaces y by 3 and sets z to 4,
    // while x stays 1.
    EXPECT_TRUE(handle("/7/xy", {f(1.0f), f(2.0f)}));
    EXPECT_TRUE(handle("/7/yz", {f(3.0f), f(4.0f)}));
    EXPECT_EQ(seven.getPosition(), Vec3(1.0f, 3.0f, 4.0f));
    EXPECT_TRUE(handle("/7/xz", {i(1), i(2), s("prop")}));
    EXPECT_EQ(seven.getPosition(), Vec3(10.0f, 3.0f, 6.0f));
    // The keyword is matched with its case: "Prop" does not scale, so 1 and 2 are taken as they
    // are.
    EXPECT_TRUE(handle("/7/xz", {i(1), i(2), s("Prop")}));
    EXPECT_EQ(seven.getPosition(), Vec3(1.0f, 3.0f, 2.0f));

    EXPECT_TRUE(handle("/Guitar/gain", {f(-3.0f)}));
    EXPECT_EQ(guitar.getGain(), -3.0f);
    EXPECT_TRUE(handle("/5/yaw", {f(90.0f)}));
    EXPECT_TRUE(handle("/5/pitch", {f(-30.0f)}));
    EXPECT_TRUE(handle("/5/roll", {f(12.5f)}));
    EXPECT_EQ(five.getYaw(), 90.0);
    EXPECT_EQ(five.getPitch(), -30.0);
    EXPECT_EQ(five.getRoll(), 12.5);
    EXPECT_TRUE(handle("/5/width", {f(0.5f)}));
    EXPECT_EQ(five.getWidth(), 0.5f);
    EXPECT_TRUE(handle("/007/size", {f(2.0f)}));
    EXPECT_EQ(seven.getSize(), 2.0f) << "leading zeros";
    EXPECT_TRUE(handle("/5/x/anything", {f(0.5f)}));
    EXPECT_EQ(five.getX(), 0.5f) << "text after the sub-address is ignored";
}

TEST_F(SourcesHandler, UnknownSubAddressesAreNotConsumedAndBadArgumentsChangeNothing)
{
    const auto before = trees.copy();
    for (const char* rest : {"/5/XYZ", "/5/position", "/5", "//x", "", "/", "/5/"})
    {
        SCOPED_TRACE(rest);
        EXPECT_FALSE(handle(rest, {f(1.0f)}));
    }

    struct Row
    {
        const char* rest;
        std::vector<juce::OSCArgument> args;
    };
    // These sub-addresses are known, so the message counts as consumed even when its arguments or
    // its source cannot be used.
    const std::vector<Row> consumedRows{
        {"/5/x", {}},
        {"/5/x", {s("1.0")}},
        {"/5/xyz", {f(0.1f), f(0.2f)}},
        {"/5/gain", {f(std::numeric_limits<float>::quiet_NaN())}},
        {"/99999999999/x", {f(1.0f)}}, // beyond int: an id no source carries
        {"/0/size", {f(2.0f)}},        // no source carries id 0
        {"/Nobody/size", {f(2.0f)}},
        {"/guitar/gain", {f(2.0f)}}, // names are exact
    };
    for (const auto& row : consumedRows)
    {
        SCOPED_TRACE(row.rest);
        EXPECT_TRUE(handle(row.rest, row.args));
    }
    EXPECT_TRUE(trees.equals(before));
}

TEST_F(SourcesHandler, MessagesOverUdpAreAppliedInArrivalOrderByTheHandlersTimer)
{
    ValueRecorder xs(five.getValueTree(), ids::SOURCE::x);

    OSCModule module;
    auto router = std::make_unique<PrefixRouter>();
    // The router takes the prefix off, so the handler gets /5/x as in the other tests. The
    // fixture's handler is null from here on, and handle() must not be called.
    router->route("/selvane/immersive/source", std::move(handler));
    module.addHandler(std::move(router));
    module.setEnabled(true);
    const auto port = openOnLoopback(module);
    ASSERT_GT(port, 0);

    Sender sender;
    // One bundle in one datagram fixes the order. The id 5 and the name Five reach the same
    // source, and three different values make three recorded changes.
    ASSERT_TRUE(sender.send(port, bundle({message("/selvane/immersive/source/5/x", {f32(1.0f)}),
                                          message("/selvane/immersive/source/Five/x", {f32(2.0f)}),
                                          message("/selvane/immersive/source/5/x", {f32(3.0f)})})));
    EXPECT_TRUE(pumpUntil([&] { return xs.values.size() == 3; }));
    EXPECT_EQ(xs.values, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}
