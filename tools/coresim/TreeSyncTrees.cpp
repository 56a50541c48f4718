/*
 * Builds one tree for each synchronised id from the model's readers and type nodes, fills in the
 * few values that identify the simulated Core and its loaded show, and returns the pairs in a
 * fixed order.
 */
#include "coresim/TreeSyncTrees.h"

#include "corelink/sync/SyncTreeIds.h"
#include "model/core/CoreTrees.h"
#include "model/show/Show.h"

namespace selvane::coresim
{

SimulatedTrees createSimulatedCoreTrees()
{
    // The show's trees as a new show has them, as the program builds them too.
    vt::ShowReader show;
    show.setName(simulatedShowName, nullptr);
    // Constructed from the show, so the show must come first; the readers below stand on their
    // own.
    vt::ChannelsReader channels(show);
    vt::VenueReader venue;
    vt::ImmersiveReader immersive;
    vt::OscReader osc;
    vt::SnapshotsListReader snapshots;

    auto showManagerInfo = vt::createTree(vt::CoreShowManagerInfoType{});
    showManagerInfo.setProperty(ids::CORE_SHOW_MANAGER_INFO::isShowLoaded, true, nullptr);

    auto mainConfig = vt::createDefaultMainConfigTree();
    // A new random id on each call, so two simulators never pass for the same instance.
    mainConfig.setProperty(ids::MAIN_CONFIG::instanceId, juce::Uuid().toString(), nullptr);
    mainConfig.setProperty(ids::MAIN_CONFIG::instanceName, simulatedInstanceName, nullptr);

    // A juce::ValueTree is a counted handle to shared data, so the trees outlive the local
    // readers.
    return {
        {syncTreeIds::coreShowManagerInfo, showManagerInfo},
        {syncTreeIds::channels, channels.getValueTree()},
        {syncTreeIds::immersive, immersive.getValueTree()},
        {syncTreeIds::venue, venue.getValueTree()},
        {syncTreeIds::mainConfig, mainConfig},
        {syncTreeIds::show, show.getValueTree()},
        {syncTreeIds::osc, osc.getValueTree()},
        {syncTreeIds::audioHardware, vt::createTree(vt::AudioHardwareType{})},
        {syncTreeIds::audioTest, vt::createTree(vt::AudioTestType{})},
        {syncTreeIds::snapshotsList, snapshots.getValueTree()},
        {syncTreeIds::debug, juce::ValueTree(debugTreeType)},
    };
}

} // namespace selvane::coresim
