#pragma once

#include "osc/Handler.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace selvane::osc
{

/** One node of the built-in address space: passes the rest of an address below its first
    segment to the child registered for that segment. */
class PathHandler : public Handler
{
public:
    PathHandler() = default;

    /** Adds each (segment, handler) pair in the order given:
            PathHandler("/channel", std::move(channels), "/snapshot", std::move(snapshots)) */
    template <typename... More>
    PathHandler(std::string segment, std::unique_ptr<Handler> handler, More&&... more)
    {
        addAll(std::move(segment), std::move(handler), std::forward<More>(more)...);
    }

    /** Stores the handler under the segment ("/input"); one already there is replaced. */
    void addHandler(std::string segment, std::unique_ptr<Handler> handler);

    /** Holds the node's mutex while the child handles the message. */
    bool handle(std::string_view address, const juce::OSCMessage& message) override;

private:
    void addAll() {}
    template <typename... More>
    void addAll(std::string segment, std::unique_ptr<Handler> handler, More&&... more)
    {
        addHandler(std::move(segment), std::move(handler));
        addAll(std::forward<More>(more)...);
    }

    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Handler>, std::less<>> children;
};

} // namespace selvane::osc
