// The local show's OSC control: stored settings reach it when a show file opens, and OSC
// messages drive the show and its snapshots.

#include "osc/support/OscWire.h"
#include "show/local/LocalShow.h"
#include "show/support/ShowTestSupport.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test::oscwire;

namespace
{
// The status is a variant with one type for each state, so the state is asked for by type. The
// test below waits for it before sending its first message.
bool isIdle(const OSCModule& module)
{
    return std::holds_alternative<OSCModule::Idle>(module.getStatus());
}
} // namespace

TEST(LocalShowOsc, AnOpenedShowListensOnItsStoredPortsAndOscDrivesTheShow)
{
    test::TempFolder temp;
    const auto file = temp.getChildFile("Gala.orvikshow");
    // Ports are chosen at run time, so the test does not depend on a fixed number being free on
    // the machine.
    const auto mainPort = freePort();
    const auto deskPort = freePort();
    {
        // The block ends the storing show before the file is opened again, so whatever it held is
        // released by then.
        test::TestShow stored;
        stored.getOscReader().getMainOsc().setPort(mainPort, nullptr);
        auto modules = stored.getOscReader().getCustomModules();
        // addModule returns an id, which is used once to find the new module. The module is then
        // renamed, and after loading it is found as "Desk".
        auto desk = *modules.findById(modules.addModule());
        desk.setId("Desk", nullptr);
        desk.setPort(deskPort, nullptr);
        ASSERT_TRUE(stored.saveAs(file));
    }

    test::TestShow show(file);
    auto& osc = show.getOSCManager();
    EXPECT_EQ(osc.getMainModule().getPort(), mainPort);
    ASSERT_NE(osc.getCustomModule("Desk"), nullptr);
    ASSERT_TRUE(test::pumpUntil(
        [&] { return isIdle(osc.getMainModule()) && isIdle(osc.getCustomModule("Desk")->getModule()); }));
    // Taking over stored settings is no edit, so a show just opened stays clean until a message
    // changes it.
    EXPECT_FALSE(show.isDirty());

    Sender sender;
    ASSERT_TRUE(sender.send(mainPort, message("/selvane/input/channel/2/fader", {f32(-7.0f)})));
    // Channels count from 1 in the address and from 0 in the list, so "channel/2" is index 1. The
    // gain can be compared exactly because -7 has an exact float value.
    const auto channel = show.getChannelsReader().getInputChannels()[1];
    ASSERT_TRUE(test::pumpUntil([&] { return channel.getGain() == -7.0f; }));
    EXPECT_TRUE(show.isDirty());

    // A snapshot stored over OSC lands in the show's folder and list.
    ASSERT_TRUE(sender.send(mainPort, message("/selvane/input/snapshot/save", {str("FromDesk")})));
    ASSERT_TRUE(
        test::pumpUntil([&] { return show.getSnapshotsListReader().getInputSnapshots().size() == 1; }));
    EXPECT_TRUE(show.getSnapshotDirectory().getChildFile("input/FromDesk.xml").existsAsFile());
}

TEST(LocalShowOsc, ARefusedFileLeavesTheOscControlAsItWas)
{
    test::TempFolder temp;
    test::TestShow show;
    show.getOscReader().getMainOsc().setPort(-1, nullptr);
    // The port is read back from the module, so the test holds whatever the module makes of the
    // -1.
    const auto before = show.getOSCManager().getMainModule().getPort();

    // The document is well-formed XML, so the refusal comes from loadSession and not from the
    // parser. The channel count must stay at 128 and not become 4, which shows that a refused
    // document is not applied in part.
    const auto document = juce::parseXML(
        R"(<SelvaneOrvikShow numInputChannels="4"><snapshotFile type="selvane-snapshot" version="1"><data>AAAA</data></snapshotFile></SelvaneOrvikShow>)");
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(show.loadSession(*document));
    EXPECT_EQ(show.getOSCManager().getMainModule().getPort(), before);
    EXPECT_EQ(show.getShowReader().getNumInputChannels(), 128);
}
