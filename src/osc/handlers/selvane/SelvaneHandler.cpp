/*
 * Dispatches everything below "/selvane". The constructor assembles a tree of child handlers, and
 * handle offers a message to the child registered for its segment. Only a segment without a child
 * is compared with the short table of direct source addresses, whose actions are queued here and
 * applied by this handler's own timer.
 */
#include "osc/handlers/selvane/SelvaneHandler.h"

#include "osc/handlers/channels/ChannelsHandler.h"
#include "osc/handlers/immersive/ImmersiveSourcesHandler.h"
#include "osc/handlers/selvane/PathHandler.h"
#include "osc/handlers/snapshots/SnapshotHandler.h"

#include <array>

namespace selvane::osc
{

namespace
{
// Describes a two-argument address: the first argument is the source's id, the second the value
// for the action.
struct DirectAddress
{
    const char* segment;
    const juce::Identifier* action;
    bool integerValue; ///< the second argument is an int32 (else a float32)
};

const std::array<DirectAddress, 5> directAddresses{{
    {"/x", &actions::SetPositionX, false},
    {"/y", &actions::SetPositionY, false},
    {"/z", &actions::SetPositionZ, false},
    {"/shape", &actions::SetSize, false},
    {"/panmode", &actions::SetPanMode, true},
}};
} // namespace

SelvaneHandler::SelvaneHandler(const vt::ChannelsReader& channels,
                               const vt::immersive::SourcesReader& sources,
                               const vt::BoundariesReader& boundaries, SnapshotHub& hub)
    : processor(sources, boundaries)
{
    // The channel and snapshot handlers start their own timers as they are constructed, so they
    // are already running when this constructor ends.
    addHandler("/input", std::make_unique<PathHandler>(
                             "/channel", std::make_unique<ChannelsHandler<ChannelType::Input>>(channels),
                             "/snapshot", std::make_unique<SnapshotHandler>(hub, "input")));
    addHandler("/immersive", std::make_unique<PathHandler>(
                                 "/source", std::make_unique<ImmersiveSourcesHandler>(sources, boundaries),
                                 "/snapshot", std::make_unique<SnapshotHandler>(hub, "immersive")));
    addHandler("/venue",
               std::make_unique<PathHandler>("/snapshot", std::make_unique<SnapshotHandler>(hub, "venue")));
    addHandler("/output", std::make_unique<PathHandler>(
                              "/channel", std::make_unique<ChannelsHandler<ChannelType::Output>>(channels),
                              "/snapshot", std::make_unique<SnapshotHandler>(hub, "output")));
    startTimer(timerIntervalMs);
}

SelvaneHandler::~SelvaneHandler()
{
    // Ends the callbacks while the queue and the processor still exist.
    stopTimer();
}

void SelvaneHandler::addHandler(std::string segment, std::unique_ptr<Handler> handler)
{
    // Outlives the lock below, so the destructor of a replaced handler does not run under the
    // mutex.
    std::unique_ptr<Handler> replaced;
    const std::scoped_lock lock(mutex);
    auto& slot = children[std::move(segment)];
    replaced = std::move(slot);
    slot = std::move(handler);
}

bool SelvaneHandler::handle(std::string_view address, const juce::OSCMessage& message)
{
    if (popFirstSegment(address) != "/selvane")
        return false;
    const auto segment = popFirstSegment(address);
    if (segment.empty())
        return false;

    {
        const std::scoped_lock lock(mutex);
        // A child's answer is final: when it returns false, the direct addresses are not tried.
        // The child runs under the mutex, so it must not call addHandler on this object.
        if (const auto child = children.find(segment); child != children.end())
            return child->second->handle(address, message);
    }

    // Direct source addresses; text after the segment is ignored.
    for (const auto& direct : directAddresses)
    {
        if (segment != direct.segment)
            continue;
        // Wrong arguments leave a direct address unconsumed, whereas the immersive sources handler
        // consumes a known sub-address regardless.
        if (message.size() != 2 || !message[0].isInt32())
            return false;
        const auto& value = message[1];
        // Types are not converted: "/x" with an int32 value is refused, and so is "/panmode" with
        // a float32.
        if (direct.integerValue ? !value.isInt32() : !value.isFloat32())
            return false;
        const auto number = direct.integerValue ? static_cast<float>(value.getInt32()) : value.getFloat32();
        // "/selvane/x" with 3 and 1.5 queues an x position of 1.5 for the source with id 3.
        // Absolute mode means the venue's box plays no part.
        queue.push(Action{
            groups::Immersive, *direct.action, message[0].getInt32(), {number, 0.0f, 0.0f}, modes::absolute});
        return true;
    }
    return false;
}

void SelvaneHandler::timerCallback()
{
    drainActions(queue, processor);
}

} // namespace selvane::osc
