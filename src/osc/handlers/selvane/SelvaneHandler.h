#pragma once

// The built-in address space under "/selvane" of an OSC input: channels, sources and
// snapshots through a small tree of path nodes, and the direct source addresses "/selvane/x",
// "/selvane/y", "/selvane/z", "/selvane/shape" and "/selvane/panmode".
//
//     /selvane/input/channel/...      input ChannelsHandler
//     /selvane/input/snapshot/...     SnapshotHandler "input"
//     /selvane/output/channel/...     output ChannelsHandler
//     /selvane/output/snapshot/...    SnapshotHandler "output"
//     /selvane/immersive/source/...   ImmersiveSourcesHandler
//     /selvane/immersive/snapshot/... SnapshotHandler "immersive"
//     /selvane/venue/snapshot/...     SnapshotHandler "venue"

#include "common/queues/LockedQueue.h"
#include "model/show/ChannelsReader.h"
#include "osc/OSCUtils.h"
#include "osc/handlers/immersive/ImmersiveActionProcessor.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace selvane
{
class SnapshotHub;
}

namespace selvane::osc
{

/** Every child keeps its own queue and timer; the direct source addresses are queued here and
    applied by this handler's 20 ms timer through its own immersive processor. Two of these
    (the main input's and a custom module's) share nothing but the trees and the hub. */
class SelvaneHandler : public Handler, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 20;

    /** Builds the whole child tree; the hub is only kept and used later, on the message thread. */
    SelvaneHandler(const vt::ChannelsReader& channels, const vt::immersive::SourcesReader& sources,
                   const vt::BoundariesReader& boundaries, SnapshotHub& hub);
    ~SelvaneHandler() override;

    /** Consumes what the child tree or a direct source address recognises. A direct address
        needs exactly an int32 oscId and a float32 value (an int32 mode for "/panmode"). */
    bool handle(std::string_view address, const juce::OSCMessage& message) override;

    /** Stores the handler under the segment below "/selvane"; one already there is replaced. */
    void addHandler(std::string segment, std::unique_ptr<Handler> handler);

    /** Applies the queued direct source actions (at most maxActionsPerTick). */
    void timerCallback() override;

private:
    /** Guards the child table (only the constructor writes it). */
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Handler>, std::less<>> children;
    ImmersiveActionProcessor processor;
    LockedQueue<Action> queue{actionQueueCapacity};
};

} // namespace selvane::osc
