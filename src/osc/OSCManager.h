#pragma once

// Everything of OSC control for one local show: the main OSC input with the built-in address
// space and pause/play, its two followers of MainOSC, the custom modules, and the queue and
// processors that apply the actions of custom translations every 10 ms.

#include "common/queues/LockedQueue.h"
#include "model/immersive/ImmersiveReader.h"
#include "model/osc/OscReaders.h"
#include "model/show/ChannelsReader.h"
#include "model/venue/VenueReader.h"
#include "osc/OSCUtils.h"
#include "osc/custom/CustomModuleManager.h"
#include "osc/module/MainOscFollowers.h"
#include "osc/module/OSCModule.h"

#include <juce_events/juce_events.h>

#include <map>
#include <memory>

namespace selvane
{

class SnapshotHub;

/** Built by the local show right after its readers, before its snapshot hub exists and before
    its file is loaded: the stored MainOSC values, custom modules and translations reach it as
    tree changes. Message thread only; receiver threads reach it only through the action queue.

        LocalShow::LocalShow(...)
            : Show(ShowType::local)
            , oscManager(getOscReader(), getChannelsReader(), getImmersiveReader(), getVenueReader(),
                         snapshotHub) // a later member: only the reference is kept
            , snapshotHub(watcher, getSnapshotsListReader())
        { snapshotHub.createManagers(...); loadShowFile(...); } */
class OSCManager : public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 10;

    OSCManager(const vt::OscReader& osc, const vt::ChannelsReader& channels,
               const vt::ImmersiveReader& immersive, const vt::VenueReader& venue, SnapshotHub& hub);
    ~OSCManager() override;

    OSCManager(const OSCManager&) = delete;
    OSCManager& operator=(const OSCManager&) = delete;

    /** Applies the queued actions of custom translations in push order, at most
        osc::maxActionsPerTick per tick; the rest waits for the next tick. */
    void timerCallback() override;

    /** The custom module of that id, or null. */
    osc::CustomModule* getCustomModule(const juce::String& id) const;
    /** The main OSC input (the page reports it under the id "main"). */
    OSCModule& getMainModule() { return mainModule; }
    const OSCModule& getMainModule() const { return mainModule; }
    osc::CustomModuleManager& getCustomModuleManager() { return customModules; }
    const osc::CustomModuleManager& getCustomModuleManager() const { return customModules; }

    /** The local address every port of this manager is bound to from its next opening on
        (empty, the default: every interface). */
    void setBindAddress(const juce::String& address);

    /** The queue the custom modules' translators push to (any thread). */
    selvane::LockedQueue<osc::Action>& getActionQueue() { return actionQueue; }
    /** Actions of custom translations waiting for the next tick. */
    std::size_t getNumQueuedActions() const { return actionQueue.size(); }

private:
    OSCModule mainModule;
    Port port;
    Enabled enabled;
    selvane::LockedQueue<osc::Action> actionQueue{osc::actionQueueCapacity};
    std::map<juce::Identifier, std::unique_ptr<osc::ActionProcessor>> processors;
    osc::CustomModuleManager customModules;
};

} // namespace selvane
