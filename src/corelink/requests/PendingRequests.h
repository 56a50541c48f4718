#pragma once

// The requests that wait for the Core's answer. An answer completes its request by id; a
// 100 ms check ends the requests whose time-out has passed. Each request completes at most
// once, and not at all when the table is destroyed first. A completion callback may make new
// requests or destroy the table's owner: the table is never touched after a callback.

#include "corelink/requests/Request.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace selvane::v2::CoreConnection
{

class PendingRequests : public juce::Timer
{
public:
    /** Milliseconds on a clock that never goes back. */
    using Clock = std::function<double()>;

    static constexpr int checkIntervalMs = 100;

    /** Starts the 100 ms check at once. */
    PendingRequests();
    /** With a clock of the test's own (the check's timer still runs when the loop is pumped). */
    explicit PendingRequests(Clock clock);
    /** Drops the waiting requests without calling their callbacks. */
    ~PendingRequests() override;

    PendingRequests(const PendingRequests&) = delete;
    PendingRequests& operator=(const PendingRequests&) = delete;

    /** Enters a copy of the request under its id; its time-out counts from now. When the id is
        taken already the entry there stays and false is returned. */
    bool add(const Request& request);

    /** Completes the request with the answer's id: takes it out, then calls its `onResponse`.
        An id that is not waiting (foreign, already answered or timed out) is ignored. */
    void handleResponse(const Response& response);

    /** Ends every request whose positive time-out has passed: takes them all out first, then
        calls their `onTimeout` in the order they were added. */
    void timerCallback() override;

    std::size_t size() const { return table.size(); }
    bool contains(const juce::String& id) const { return table.find(id) != table.end(); }

private:
    struct Entry
    {
        Request request;
        double addedMs = 0.0;
        std::uint64_t sequence = 0;
    };

    Clock clock;
    std::unordered_map<juce::String, Entry> table;
    std::uint64_t nextSequence = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace selvane::v2::CoreConnection
