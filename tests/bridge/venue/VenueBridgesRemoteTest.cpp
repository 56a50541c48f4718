// The venue bridges on a show that lives on the Core simulator: each kind of change the page
// makes reaches the Core as the tree changes it is made of, one for a single property, and the
// Core's venue ends up as ours.

#include "bridge/venue/LoudspeakersInterface.h"
#include "bridge/venue/SystemsInterface.h"
#include "bridge/venue/VenueBridgeRig.h"
#include "bridge/venue/VenueInterface.h"
#include "bridge/venue/VenueModelInterface.h"
#include "corelink/remote/RemoteShow.h"
#include "corelink/sync/SyncTreeIds.h"
#include "coresim/CoreSimulator.h"
#include "coresim/TreeSyncHandler.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <functional>

using namespace selvane;
using namespace selvane::test;

namespace
{
// The test reads the Core's venue tree and its counts of applied and refused changes from the
// simulator's tree sync, so synchronising is switched on here.
coresim::CoreSimulator::Settings coreSettings()
{
    coresim::CoreSimulator::Settings settings;
    settings.synchroniseTrees = true;
    return settings;
}

// Wraps a text as a JSON string for a call's argument list. Nothing is escaped, which is enough
// for the uuids passed here.
juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

TEST(VenueBridgesRemote, EachKindOfChangeReachesTheCoreAsItsTreeChanges)
{
    // Declared before the rig, so it is destroyed after it: the show's connection is gone before
    // the simulator it talks to.
    coresim::CoreSimulator core(coreSettings());
    ASSERT_TRUE(core.start());
    ManagerRig rig;
    rig.manager->openRemoteConnection("127.0.0.1", core.getPort());
    auto* remote = dynamic_cast<RemoteShow*>(rig.manager->getCurrentShow());
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return remote->getCoreShowManagerInfo().getIsShowLoaded(); }));

    LoudspeakersInterface loudspeakers(*rig.manager);
    SystemsInterface systems(*rig.manager);
    VenueInterface venue(*rig.manager);
    VenueModelInterface model(*rig.manager);
    const BridgeHarness speakerCalls(loudspeakers);
    const BridgeHarness systemCalls(systems);
    const BridgeHarness venueCalls(venue);
    const BridgeHarness modelCalls(model);

    auto& sync = *core.getTreeSync();
    const auto ours = remote->getVenueReader();
    // The Core's full copy of the venue may still be on its way: a change made before it lands
    // would be overwritten by it.
    ASSERT_TRUE(pumpUntil(
        [&] { return treeText(sync.getTree(syncTreeIds::venue)) == treeText(ours.getValueTree()); }));
    // Both helpers look the uuid up when a step runs, not when the table is built. The first
    // loudspeaker comes into being in the first step, so its uuid can't be read any earlier.
    auto firstSpeaker = [&] { return quoted(ours.getLoudspeakers()[0].getUuid().toString()); };
    auto mainSystem = [&] { return quoted(ours.getSystems().getPerformerSystems()[0].getUuid().toString()); };

    struct Step
    {
        const char* what;
        std::function<void()> call;
        // The exact number of tree changes the Core must apply for this call, neither fewer nor
        // more.
        int changes;
    };
    // The steps build on each other and must keep their order: the loudspeaker is added before it
    // is named, layer 1 before it is moved, the model before it is scaled. A position counts 3,
    // one property for each coordinate, while a layer's position and the six boundary numbers
    // count 1. The model's scale also counts 1: a newly set model has scale 1, 1, 1, so [2, 1, 1]
    // alters x alone.
    const Step steps[]{
        {"add a loudspeaker", [&] { speakerCalls.call("addLoudspeaker"); }, 1},
        {"name it", [&] { speakerCalls.call("setLoudspeakerName", "[" + firstSpeaker() + ", \"Left\"]"); },
         1},
        {"its gain", [&] { speakerCalls.call("setLoudspeakerGain", "[" + firstSpeaker() + ", -6]"); }, 1},
        {"its position",
         [&] { speakerCalls.call("setLoudspeakerPosition", "[" + firstSpeaker() + ", 1, 2, 3]"); }, 3},
        {"add a system", [&] { systemCalls.call("addPerformerSystem", "[\"Performer-Fill-Mono\"]"); }, 1},
        {"name a system",
         [&] { systemCalls.call("setPerformerSystemName", "[" + mainSystem() + ", \"Main\"]"); }, 1},
        {"a fade",
         [&]
         {
             systemCalls.call("setPerformerSystemPropertyBool",
                              "[" + mainSystem() + ", \"fade-x-upper-enabled\", true]");
         },
         1},
        {"assign the loudspeaker (count, then reference)",
         [&]
         {
             speakerCalls.call("setLoudspeakerImmersivePerformerSystem",
                               "[" + firstSpeaker() + ", " + mainSystem() + "]");
         },
         2},
        {"add a layer", [&] { venueCalls.call("addVenueLayer", "[\"audience\"]"); }, 1},
        {"name the layer", [&] { venueCalls.call("setVenueLayerName", "[1, \"Stalls\"]"); }, 1},
        {"move the layer", [&] { venueCalls.call("setVenueLayerPosition", "[1, 0, 3, 0]"); }, 1},
        {"remove the layer", [&] { venueCalls.call("removeVenueLayer", "[1]"); }, 1},
        {"one boundary", [&] { venueCalls.call("setVenueBoundaries", "[-20, -20, -20, 20, 20, 12]"); }, 1},
        {"a model", [&] { modelCalls.call("setVenueModel", R"(["m1", "data:abc", "room.glb"])"); }, 1},
        {"its scale", [&] { modelCalls.call("setVenueModelScale", "[2, 1, 1]"); }, 1},
        {"unset it", [&] { modelCalls.call("unsetVenueModel"); }, 1},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        const auto before = sync.getNumChangesApplied();
        step.call();
        // Waits for at least the expected count, so that a surplus change ends the wait too and is
        // then caught by the exact comparison below.
        ASSERT_TRUE(pumpUntil([&] { return sync.getNumChangesApplied() >= before + step.changes; }));
        // The condition is never true, so this pumps for the full 50 ms and its result is of no
        // interest.
        pumpUntil([] { return false; }, std::chrono::milliseconds(50)); // nothing more may follow
        EXPECT_EQ(sync.getNumChangesApplied(), before + step.changes);
        // This count is not taken relative to the step: one refusal anywhere fails this step and
        // the ones after it.
        EXPECT_EQ(sync.getNumChangesRefused(), 0);
    }
    // The counts say how many changes arrived, not what they held, so the two trees are compared
    // as a whole at the end.
    EXPECT_EQ(treeText(sync.getTree(syncTreeIds::venue)), treeText(ours.getValueTree()));
}
