/*
 * Wires the OSC side of a show together and applies its queued actions. The constructor gives the
 * main module its handlers, ties its port and enabled state to the followers and registers one
 * processor per action group, while the custom modules receive the shared action queue. From then
 * on each timer tick takes actions from that queue and hands them to the processor of their group.
 */
#include "osc/OSCManager.h"

#include "common/log/Log.h"
#include "osc/handlers/channels/ChannelActionProcessor.h"
#include "osc/handlers/immersive/ImmersiveActionProcessor.h"
#include "osc/handlers/selvane/SelvaneAlwaysOnHandler.h"
#include "osc/handlers/selvane/SelvaneHandler.h"

namespace selvane
{

OSCManager::OSCManager(const vt::OscReader& osc, const vt::ChannelsReader& channels,
                       const vt::ImmersiveReader& immersive, const vt::VenueReader& venue, SnapshotHub& hub)
    : port(osc.getMainOsc())
    , enabled(osc.getMainOsc())
    , customModules(osc.getCustomModules(), actionQueue, channels, immersive, venue, hub)
{
    const auto sources = immersive.getSources();
    const auto boundaries = venue.getBoundaries();

    mainModule.addHandler(std::make_unique<osc::SelvaneHandler>(channels, sources, boundaries, hub));
    mainModule.setAlwaysOnHandler(std::make_unique<osc::SelvaneAlwaysOnHandler>(enabled));

    // Run once by hand after being set, so that the module starts with the current port; the
    // enabled state below works the same way.
    port.onChange = [this] { mainModule.setPort(port.getPort()); };
    port.onChange();
    enabled.onChange = [this] { mainModule.setEnabled(enabled.isEnabled()); };
    enabled.onChange();

    processors.emplace(osc::groups::InputChannels,
                       std::make_unique<osc::ChannelActionProcessor<osc::ChannelType::Input>>(channels));
    processors.emplace(osc::groups::OutputChannels,
                       std::make_unique<osc::ChannelActionProcessor<osc::ChannelType::Output>>(channels));
    processors.emplace(osc::groups::Immersive,
                       std::make_unique<osc::ImmersiveActionProcessor>(sources, boundaries));

    // Started last, when the processors that the callback looks up are registered.
    startTimer(timerIntervalMs);
}

OSCManager::~OSCManager()
{
    // The Timer base is destroyed only after the queue and processors that the callback uses, so
    // the timer must stop here.
    stopTimer();
}

void OSCManager::timerCallback()
{
    // Actions without a processor count toward the limit too. A backlog of 10000 takes three
    // ticks: 4096, 4096 and 1808.
    for (std::size_t applied = 0; applied < osc::maxActionsPerTick; ++applied)
    {
        const auto action = actionQueue.tryPop();
        if (!action)
            return;
        const auto processor = processors.find(action->group);
        if (processor == processors.end())
        {
            LOG_ERROR("No action processor found for group: {}", action->group.toString());
            continue;
        }
        processor->second->process(*action);
    }
}

osc::CustomModule* OSCManager::getCustomModule(const juce::String& id) const
{
    return customModules.getCustomModule(id);
}

void OSCManager::setBindAddress(const juce::String& address)
{
    mainModule.setBindAddress(address);
    customModules.setBindAddress(address);
}

} // namespace selvane
