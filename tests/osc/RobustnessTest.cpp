#include "osc/support/ChannelsModuleTest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace selvane;
using namespace selvane::test;
using namespace selvane::test::oscwire;

namespace
{

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

Bytes truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

Bytes text(const std::string& content)
{
    return Bytes(content.begin(), content.end());
}

/** Bundles nested `depth` deep around one message. */
Bytes nested(int depth)
{
    auto packet = message("/deep");
    for (int i = 0; i < depth; ++i)
        packet = bundle({packet});
    return packet;
}

/** Bad packets to a module that serves the channel addresses. */
class HostileTraffic : public ChannelsModuleTest
{
protected:
    /** The time-out is generous for the deep bundles under the sanitizers. */
    void settle(const std::string& marker) { ChannelsModuleTest::settle(marker, std::chrono::seconds(60)); }
};

} // namespace

TEST_F(HostileTraffic, BadPacketsLeaveTheProgramRunningAndTheTreesUnchanged)
{
    const auto before = trees.copy();
    LogSince log;
    const auto valid = message("/selvane/input/channel/1/fader", {f32(-3.0f), str("label")});

    // Well-formed packets with unusable contents: consumed, nothing changes.
    const std::vector<Bytes> unusable{
        message("/selvane/input/channel/99999999999/fader", {f32(1.0f)}),
        message("/selvane/output/channel/18446744073709551616/mute", {i32(1)}),
        message("/selvane/input/channel/1/fader", {f32(notANumber)}),
        message("/selvane/input/channel/1/delay", {f32(infinity), f32(-infinity)}),
        message("/selvane/output/channel/1/pol", {f32(notANumber), str("x")}),
        bundle({message("/selvane/input/channel/2/mute", {f32(notANumber)})}),
    };
    // Packets JUCE's parser refuses: counted and dropped.
    const std::vector<Bytes> malformed{
        truncated(valid, valid.size() - 4),                    // the string argument cut off
        truncated(valid, 34),                                  // inside the type tags
        text("this datagram holds no OSC at all"),             // neither "/" nor "#"
        message("/selvane/input/channel/1/fader", {f64(1.0)}), // a type JUCE does not know
        text("/no/type/tags"),                                 // no type tag string
        message("/with space/1", {f32(1.0f)}),                 // a character no address may hold
        truncated(bundle({valid}), 20),                        // a bundle cut inside an element
        [&]
        {
            auto packet = bundle({valid});
            packet[16] = 0xff; // the element's size made negative
            return packet;
        }(),
    };

    for (const auto& packet : unusable)
        ASSERT_TRUE(sender.send(port, packet));
    for (const auto& packet : malformed)
        ASSERT_TRUE(sender.send(port, packet));
    ASSERT_TRUE(sender.send(port, text("/ab"))); // shorter than an OSC packet: ignored

    settle("/marker/1");
    EXPECT_TRUE(trees.equals(before));
    EXPECT_EQ(module.getMalformedPacketCount(), malformed.size());
    EXPECT_TRUE(log.contains("dropped a malformed packet"));
    EXPECT_FALSE(log.contains("ERROR"));
    EXPECT_EQ(unconsumed->addresses(), std::vector<std::string>{"/marker/1"})
        << "the unusable ones were consumed";

    // Still working.
    ASSERT_TRUE(sender.send(port, valid));
    EXPECT_TRUE(pumpUntil([&] { return trees.channels.getInputChannels()[0].getGain() == -3.0f; }));
}

TEST_F(HostileTraffic, DeeplyNestedBundlesAreWalkedWithoutEndingTheProgram)
{
    // JUCE's parser copies nested bundles at every level, so the time grows with the square
    // of the depth (bench_osc measures the deepest datagram); the walk itself is flat.
#ifdef SELVANE_THREAD_SANITIZED
    // Under ThreadSanitizer the parse of 1000 levels takes minutes; the other builds walk them.
    constexpr int depth = 200;
#else
    constexpr int depth = 1000;
#endif
    ASSERT_TRUE(sender.send(port, nested(depth)));
    settle("/marker/deep");
    EXPECT_EQ(unconsumed->addresses(), (std::vector<std::string>{"/deep", "/marker/deep"}));
}

TEST_F(HostileTraffic, ManyMalformedPacketsAreLoggedSparingly)
{
    LogSince log;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(sender.send(port, text("garbage garbage " + std::to_string(i))));
    settle("/marker/garbage");
    EXPECT_EQ(module.getMalformedPacketCount(), 100u);
    EXPECT_EQ(log.count("dropped a malformed packet"), 7) << "at 1, 2, 4, 8, 16, 32 and 64";
}
