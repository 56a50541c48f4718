#include "coresim/TreeSyncTrees.h"

#include "corelink/sync/SyncTreeIds.h"
#include "model/core/CoreTrees.h"
#include "model/immersive/ImmersiveTypes.h"
#include "model/osc/OscTypes.h"
#include "model/snapshotlist/SnapshotsList.h"

namespace selvane::coresim
{

SimulatedTrees createSimulatedCoreTrees()
{
    auto showManagerInfo = vt::createTree(vt::CoreShowManagerInfoType{});
    showManagerInfo.setProperty(ids::CORE_SHOW_MANAGER_INFO::isShowLoaded, true, nullptr);

    auto mainConfig = vt::createDefaultMainConfigTree();
    mainConfig.setProperty(ids::MAIN_CONFIG::instanceId, juce::Uuid().toString(), nullptr);
    mainConfig.setProperty(ids::MAIN_CONFIG::instanceName, simulatedInstanceName, nullptr);

    // SHOW, CHANNELS and VENUE get their type nodes' defaults once the model has them.
    return {
        {syncTreeIds::coreShowManagerInfo, showManagerInfo},
        {syncTreeIds::channels, vt::createVersionedTree(vt::types::CHANNELS)},
        {syncTreeIds::immersive, vt::createDefaultImmersiveTree()},
        {syncTreeIds::venue, vt::createVersionedTree(vt::types::VENUE)},
        {syncTreeIds::mainConfig, mainConfig},
        {syncTreeIds::show, vt::createVersionedTree(vt::types::SHOW)},
        {syncTreeIds::osc, vt::createDefaultOscTree()},
        {syncTreeIds::audioHardware, vt::createTree(vt::AudioHardwareType{})},
        {syncTreeIds::audioTest, vt::createTree(vt::AudioTestType{})},
        {syncTreeIds::snapshotsList, vt::createDefaultSnapshotsListTree()},
        {syncTreeIds::debug, vt::createVersionedTree(juce::Identifier("DEBUG"))},
    };
}

} // namespace selvane::coresim
