/*
 * Routes a message down one level of the address tree, with the child table guarded by a mutex.
 */
#include "osc/handlers/selvane/PathHandler.h"

#include "osc/OSCUtils.h"

namespace selvane::osc
{

void PathHandler::addHandler(std::string segment, std::unique_ptr<Handler> handler)
{
    // Declared before the lock, so a replaced handler is destroyed after the mutex is released.
    std::unique_ptr<Handler> replaced;
    const std::scoped_lock lock(mutex);
    auto& slot = children[std::move(segment)];
    replaced = std::move(slot);
    slot = std::move(handler);
}

bool PathHandler::handle(std::string_view address, const juce::OSCMessage& message)
{
    const std::scoped_lock lock(mutex);
    const auto segment = popFirstSegment(address);
    if (segment.empty())
        return false;
    const auto child = children.find(segment);
    if (child == children.end())
        return false;
    // The mutex is not recursive, so a child must not call addHandler on this node from here.
    return child->second->handle(address, message);
}

} // namespace selvane::osc
