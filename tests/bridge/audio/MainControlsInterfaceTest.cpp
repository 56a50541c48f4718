// The master gains: the document with and without shows, the two functions and their
// arguments, and falling back to the default trees when a show closes.

#include "bridge/audio/MainControlsInterface.h"
#include "bridge/kit/Json.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{

class MainControls : public ::testing::Test
{
protected:
    juce::String document() const { return web::toJsonText(bridge.getMainControlsState()); }

    BridgeRig rig;
    MainControlsInterface bridge{rig.manager()};
    BridgeHarness harness{bridge};
};

} // namespace

TEST_F(MainControls, DefaultDocumentWithoutShowOfflineAndWithAFailedRemoteShow)
{
    const juce::String zero = R"({"immersiveGain_dB":0.0,"outputGain_dB":0.0})";
    EXPECT_EQ(document(), zero);
    rig.openOffline();
    EXPECT_EQ(document(), zero);
    rig.openRemoteWithoutCore();
    EXPECT_EQ(document(), zero);
}

TEST_F(MainControls, FunctionsSetTheGainsOfTheCurrentShow)
{
    EXPECT_EQ(harness.names(),
              juce::StringArray({"mainControls/setImmersiveGain", "mainControls/setOutputGain"}));

    // Without a show the default trees take the value until a show opens.
    EXPECT_EQ(harness.call("mainControls/setOutputGain", "[-12]"), CallOutcome::noAnswer());
    EXPECT_EQ(document(), R"({"immersiveGain_dB":0.0,"outputGain_dB":-12.0})");
    auto& show = rig.openOffline();
    EXPECT_EQ(document(), R"({"immersiveGain_dB":0.0,"outputGain_dB":0.0})");

    harness.call("mainControls/setImmersiveGain", "[0.1]");
    harness.call("mainControls/setOutputGain", "[24]");
    EXPECT_EQ(document(), R"({"immersiveGain_dB":0.10000000149011612,"outputGain_dB":24.0})");
    EXPECT_EQ(show.getChannelsReader().getChannelSettings().getOutputGain(), 24.0f);
    EXPECT_EQ(show.getImmersiveReader().getImmersiveSettings().getImmersiveGain(), 0.1f);

    // Wrong arguments change nothing.
    for (const auto* arguments : {"[]", R"(["-6.5"])", "[-6, 1]", "[true]", "[1e300]"})
    {
        harness.call("mainControls/setOutputGain", arguments);
        EXPECT_EQ(show.getChannelsReader().getChannelSettings().getOutputGain(), 24.0f) << arguments;
    }

    rig.closeShow();
    EXPECT_EQ(document(), R"({"immersiveGain_dB":0.0,"outputGain_dB":0.0})");
}
