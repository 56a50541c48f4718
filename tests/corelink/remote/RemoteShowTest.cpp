// The remote show against the in-process Core simulator: its trees before and after the Core
// sends its copies, both directions of the tree synchronisation, and the receivers of the
// Core's OSC status, OSC data and meter packets.

#include "RemoteShowTestSupport.h"

#include "../sync/SyncTestSupport.h"

#include "support/Pump.h"

#include "corelink/sync/SyncTreeIds.h"
#include "coresim/SimulatedMetering.h"
#include "coresim/TreeSyncHandler.h"
#include "model/immersive/ImmersiveReader.h"
#include "model/vocabulary/Vocabulary.h"
#include "model/vt/Framework.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace selvane;
using namespace selvane::test;
using v2::CoreConnection::ConnectionState;
namespace treeIds = selvane::syncTreeIds;

namespace
{

/** The trees the remote show registers, by tree id. */
std::map<std::uint8_t, juce::ValueTree> showTrees(RemoteShow& show)
{
    // A juce::ValueTree refers to shared data, so the map does not copy the trees' content. The
    // ids are the same ones the simulator's tree handler is asked for, which lets a test pair each
    // tree of the show with the Core's.
    return {
        {treeIds::coreShowManagerInfo, show.getCoreShowManagerInfo().getValueTree()},
        {treeIds::channels, show.getChannelsReader().getValueTree()},
        {treeIds::immersive, show.getImmersiveReader().getValueTree()},
        {treeIds::venue, show.getVenueReader().getValueTree()},
        {treeIds::mainConfig, show.getMainConfig().getValueTree()},
        {treeIds::show, show.getShowReader().getValueTree()},
        {treeIds::osc, show.getOscReader().getValueTree()},
        {treeIds::audioHardware, show.getAudioHardware().getValueTree()},
        {treeIds::audioTest, show.getAudioTestReader().getValueTree()},
        {treeIds::snapshotsList, show.getSnapshotsListReader().getValueTree()},
        {treeIds::debug, show.getDebugTree()},
    };
}

/** A port on 127.0.0.1 that nothing listens on. */
int closedPort()
{
    // The simulator has to run to have a port to report. Stopping it before the return leaves the
    // number without a listener, so a connection attempt there is refused.
    coresim::CoreSimulator simulator;
    simulator.start();
    const auto port = simulator.getPort();
    simulator.stop();
    return port;
}

// Maps each snapshot section to the names of its snapshots, in the order in which the section
// holds them.
std::map<juce::String, juce::StringArray> snapshotNames(const Show& show)
{
    std::map<juce::String, juce::StringArray> names;
    show.forEachSnapshotSection(
        [&](const juce::String& section, vt::SnapshotsReader snapshots)
        {
            // Indexing the map creates the entry, so a section without snapshots still appears,
            // with an empty list. The size of the map therefore counts sections, not snapshots.
            auto& list = names[section];
            for (const auto& snapshot : snapshots)
                list.add(snapshot.getName());
        });
    return names;
}

} // namespace

// Five requests are made with no Core to answer them, and the test's clock is moved on in three
// steps, so that the 5 s, 8 s and 15 s time-outs each end in a step of their own.
TEST(RemoteShowWithoutACore, KeepsItsDefaultsAndEveryRequestEndsWithItsTimeOut)
{
    RequestClock clock;
    RemoteShow show("127.0.0.1", closedPort(), clock.clock());

    EXPECT_EQ(show.getType(), ShowType::remote);
    // No messages are pumped before this, so the failed attempt must already be known when the
    // constructor returns.
    EXPECT_EQ(show.getConnection().getState(), ConnectionState::failed);
    EXPECT_FALSE(show.getCoreShowManagerInfo().getIsShowLoaded());
    EXPECT_EQ(show.getCoreShowManagerInfo().getAvailableProjectsListJson(), "[]");
    EXPECT_EQ(show.getAudioHardware().getNumHardwareInputs().get(), 64);
    EXPECT_EQ(show.getAudioHardwareReader().getNumHardwareOutputs().get(), 64);
    EXPECT_EQ(show.getOSCStatusReceiver().getStatus(), "[]");
    EXPECT_EQ(show.getMainConfig().getValueTree().getNumProperties(), 1); // "treeVersion" only
    EXPECT_TRUE(show.getMainConfig().getInstanceName().isEmpty());
    EXPECT_EQ(show.getAudioTestReader().getOutputGain(), -30.0f);
    EXPECT_EQ(show.getShowReader().getNumInputChannels(), 128);
    EXPECT_EQ(show.getDebugTree().getNumProperties(), 0);
    // Four sections exist before any Core content arrives.
    EXPECT_EQ(snapshotNames(show).size(), 4u);

    Outcome<SaveResult> saved;
    Outcome<CloseResult> closed;
    TextOutcome opened, downloaded, loaded;
    static_cast<Show&>(show).save(saved.callback());
    RemoteShowTestAccess::closeShow(show, closed.callback());
    show.openShow("show-1", opened.callback());
    show.downloadShow("show-1", downloaded.callback());
    show.loadSnapshot("input", "A", std::nullopt, loaded.callback());

    // Past the 5 s requests, short of the 8 s and 15 s ones.
    clock.advance(7000.0);
    // Expired requests are ended by a periodic check, so moving the clock is not enough: messages
    // must be pumped until the check has run.
    ASSERT_TRUE(pumpUntil([&] { return opened.ended() && closed.ended() && loaded.ended(); }));
    // Callbacks already posted run now. Without this, the two checks below could pass merely
    // because a premature ending was still queued.
    ASSERT_TRUE(drainPostedMessages());
    EXPECT_FALSE(downloaded.ended());
    EXPECT_FALSE(saved.ended());

    // 7000 + 1100 = 8100 ms: past the 8 s of the download, short of the 15 s of the save.
    clock.advance(1100.0);
    ASSERT_TRUE(pumpUntil([&] { return downloaded.ended(); }));
    EXPECT_FALSE(saved.ended());

    // 8100 + 7000 = 15100 ms, past the 15 s of the save.
    clock.advance(7000.0);
    ASSERT_TRUE(pumpUntil([&] { return saved.ended(); }));
    ASSERT_TRUE(drainPostedMessages());

    // The same time-out reaches each caller in its own terms: a save fails, a close counts as
    // cancelled, and the text callbacks receive a JSON status. Comparing whole vectors also proves
    // that each callback ran exactly once.
    EXPECT_EQ(saved.values, std::vector<SaveResult>{SaveResult::failure});
    EXPECT_EQ(closed.values, std::vector<CloseResult>{CloseResult::cancelled});
    for (const auto* outcome : {&opened, &downloaded, &loaded})
        EXPECT_EQ(outcome->values, std::vector<juce::String>{"{\"status\" : \"timeout\"}"});
}

// Fills the Core's trees before the show exists, compares all of the show's trees with them after
// the handshake, then makes one round of changes in each direction.
TEST(RemoteShowTrees, HoldTheCoresContentAndStayInStepBothWays)
{
    // The link starts the simulator here but builds the show only in open(), which leaves room to
    // fill the Core's trees first.
    RemoteLink link;
    auto& core = *link.simulator.getTreeSync();

    // Content of the Core's own in every tree, so that no tree can pass by keeping its defaults.
    const auto coreTree = [&](std::uint8_t id) { return core.getTree(id); };
    // 24 differs from the 64 a show without a Core reports. Any value used here must differ from
    // the default, or the comparison proves nothing.
    coreTree(treeIds::audioHardware).setProperty(ids::AUDIO_HARDWARE::numHardwareInputs, 24, nullptr);
    coreTree(treeIds::audioTest).setProperty(ids::AUDIO_TEST::outputGain_dB, -12.0, nullptr);
    // The reader wraps the Core's own tree, so setting a name through it changes what the Core
    // will send.
    vt::ChannelsReader(coreTree(treeIds::channels)).getInputChannels()[0].setName("Kick", nullptr);
    vt::ImmersiveReader(coreTree(treeIds::immersive)).getSources().addSource().setName("Voice", nullptr);
    vt::VenueReader(coreTree(treeIds::venue)).setName("Arena", nullptr);
    vt::OscReader(coreTree(treeIds::osc)).getMainOsc().setPort(9100, nullptr);
    coreTree(treeIds::show).setProperty(ids::SHOW::isDirty, true, nullptr);
    coreTree(treeIds::debug).setProperty("delayMatrixDebugData", "[[0]]", nullptr);

    ASSERT_TRUE(link.open());
    auto& show = *link.show;

    // Compares whole trees, so a property or child that is lost or added on the way fails the test
    // even if no reader below looks at it.
    for (const auto& [id, tree] : showTrees(show))
    {
        // Laying a tree on stamps the tree version on what has none (the DEBUG tree).
        auto expected = core.getTree(id).createCopy();
        // The version is added to the copy only. Setting it on the Core's tree would change the
        // very content under test.
        if (!expected.hasProperty(ids::_special::treeVersion))
            expected.setProperty(ids::_special::treeVersion, static_cast<int>(vt::currentTreeVersion),
                                 nullptr);
        EXPECT_TRUE(sameContent(expected, tree)) << "tree " << int(id);
    }

    // Through the readers the bridges hold.
    EXPECT_TRUE(show.getCoreShowManagerInfo().getIsShowLoaded());
    EXPECT_EQ(show.getMainConfig().getInstanceName(), coresim::simulatedInstanceName);
    EXPECT_EQ(show.getShowReader().getName(), coresim::simulatedShowName);
    EXPECT_TRUE(show.isDirty());
    EXPECT_EQ(show.getAudioHardware().getNumHardwareInputs().get(), 24);
    // The value was stored as a double and is read as a float; -12 is exact in both, so plain
    // equality holds.
    EXPECT_EQ(show.getAudioTestReader().getOutputGain(), -12.0f);
    EXPECT_EQ(show.getImmersiveReader().getSources()[0].getName(), "Voice");
    // StringArray equality includes the order, so the snapshots must arrive in the Core's order. A
    // missing section makes at() throw, which also fails the test.
    EXPECT_EQ(snapshotNames(show).at("input"), juce::StringArray("Soundcheck", "Show"));
    EXPECT_EQ(snapshotNames(show).at("immersive"), juce::StringArray("Opening"));

    // A change made here reaches the Core; one made on the Core arrives here.
    show.getShowReader().setName("Renamed here", nullptr);
    show.getMainConfig().setInstanceName("Stage left", nullptr);
    // Changes travel as messages, so the Core's trees may be read only after this wait. The same
    // holds for coreToShowDelivered() in the other direction.
    ASSERT_TRUE(link.showToCoreDelivered());
    EXPECT_EQ(coreTree(treeIds::show)[ids::SHOW::name].toString(), "Renamed here");
    EXPECT_EQ(coreTree(treeIds::mainConfig)[ids::MAIN_CONFIG::instanceName].toString(), "Stage left");

    // These two trees are changed after the first transfer, so they show that later changes are
    // sent as well, not just the initial content.
    coreTree(treeIds::audioHardware).setProperty(ids::AUDIO_HARDWARE::numHardwareOutputs, 16, nullptr);
    coreTree(treeIds::coreShowManagerInfo)
        .setProperty(ids::CORE_SHOW_MANAGER_INFO::audioSpecs, "48k", nullptr);
    ASSERT_TRUE(link.coreToShowDelivered());
    EXPECT_EQ(show.getAudioHardware().getNumHardwareOutputs().get(), 16);
    EXPECT_EQ(show.getCoreShowManagerInfo().getAudioSpecs(), "48k");
}

// With tree synchronisation switched off in the simulator, the show keeps its default of 128 input
// channels, and what it sends can be counted without other tree traffic.
TEST(RemoteShowTrees, TheChannelCountsFollowTheCoreNotALocalUpkeep)
{
    // A remote show leaves the channel trees to the Core: a count set here changes no channel
    // tree here.
    RemoteLink link(false);
    ASSERT_TRUE(link.open());
    auto& show = *link.show;
    show.getShowReader().setNumInputChannels(8, nullptr);
    ASSERT_TRUE(link.showToCoreDelivered());
    // Still 128 although the count is now 8: no local code shortened the list.
    EXPECT_EQ(show.getChannelsReader().getInputChannels().size(), 128);
    // Group 1 carries the tree messages, and the first payload byte is the tree id. Exactly one
    // message, for the show tree, means that no channel change was sent along with the count.
    const auto sent = link.coreClient().getMessages(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<const std::uint8_t*>(sent[0].payload.getData())[0], treeIds::show);
}

// Sends one kind of packet after another from the simulator and looks for each where the show
// delivers it: the status receiver, the connection's listener and the metering client.
TEST(RemoteShowReceivers, OscStatusOscDataAndMeterPacketsReachTheirReceivers)
{
    RemoteLink link(false);
    link.simulator.setOscStatus("[{\"port\":9000}]"); // sent to each client after its handshake
    ASSERT_TRUE(link.open());
    auto& show = *link.show;
    auto& status = show.getOSCStatusReceiver();
    // No further wait is needed, because open() returns only after everything sent during the
    // handshake has been applied.
    EXPECT_EQ(status.getStatus(), "[{\"port\":9000}]");

    // Each status replaces the last one whole, an empty one included.
    const auto statusGroup = 6u;
    struct Step
    {
        // Raw bytes in a std::string, since the steps include invalid UTF-8 and an embedded NUL.
        std::string payload;
        // The status the receiver holds after the step, which for a refused payload is that of the
        // step before.
        juce::String expected;
    };
    // The order matters: the two refused payloads must follow a distinctive status to show that it
    // is kept, and the last step shows that the receiver still accepts a new one afterwards. The
    // length 10 is 3 letters, the NUL and 6 letters; without it the literal would end at the NUL.
    const Step steps[] = {
        {"", ""},
        {"[1,2]", "[1,2]"},
        {"not json \xC3\xA9", juce::String::fromUTF8("not json \xC3\xA9")},
        {"bad \xFF utf-8", juce::String::fromUTF8("not json \xC3\xA9")},               // refused, kept
        {std::string("nul\0inside", 10), juce::String::fromUTF8("not json \xC3\xA9")}, // refused, kept
        {"[]", "[]"},
    };
    // Created just before the steps, so that the count below covers their refusals: two of the six
    // payloads.
    LogSince log;
    for (const auto& step : steps)
    {
        ASSERT_TRUE(link.coreClient().sendMessage(statusGroup, bytes(step.payload)));
        ASSERT_TRUE(link.coreToShowDelivered());
        EXPECT_EQ(status.getStatus(), step.expected) << step.payload;
    }
    EXPECT_EQ(log.count("Refused an OSC status of"), 2);

    // OSC data goes to whoever listens on the show's connection (the page's receiver).
    EXPECT_EQ(link.simulator.sendOscData("1 /selvane/channel/1/fader"), 1);
    ASSERT_TRUE(link.coreToShowDelivered());
    const auto data = link.listener.messages(4);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(text(data[0].payload), "1 /selvane/channel/1/fader");

    // Meter packets fill the show's metering client.
    auto& metering = link.simulator.getMetering();
    // Both levels are exact binary fractions, so they can be compared with plain equality.
    const std::vector<float> levels{0.5f, 0.25f};
    metering.setValues(MeterDataType::outputLevels, levels);
    // The packet is rendered from the values set just above, so setValues() must come first. It is
    // sent by hand in group 5, which keeps the test independent of any sending interval.
    ASSERT_TRUE(link.coreClient().sendMessage(
        5, metering.renderPacket(MeterDataType::outputLevels, coresim::MeterPacketForm::raw)));
    ASSERT_TRUE(link.coreToShowDelivered());
    const MeterBank::ReadAccess bank(
        show.getMeteringClient().getMeterData().getMeterData(MeterDataType::outputLevels));
    EXPECT_EQ(bank[0], 0.5f);
    EXPECT_EQ(bank[1], 0.25f);
}
