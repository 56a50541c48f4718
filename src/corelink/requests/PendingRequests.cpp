#include "corelink/requests/PendingRequests.h"

#include <algorithm>
#include <vector>

namespace selvane::v2::CoreConnection
{

namespace
{
double monotonicMilliseconds()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

PendingRequests::PendingRequests()
    : PendingRequests(Clock(monotonicMilliseconds))
{
}

PendingRequests::PendingRequests(Clock clock_)
    : clock(clock_ ? std::move(clock_) : Clock(monotonicMilliseconds))
{
    startTimer(checkIntervalMs);
}

PendingRequests::~PendingRequests()
{
    *alive = false;
    stopTimer();
}

bool PendingRequests::add(const Request& request)
{
    if (contains(request.id))
        return false;
    table.emplace(request.id, Entry{request, clock(), nextSequence++});
    return true;
}

void PendingRequests::handleResponse(const Response& response)
{
    const auto found = table.find(response.id);
    if (found == table.end())
        return;
    // Out of the table before the call: the callback may destroy this object.
    const auto onResponse = std::move(found->second.request.onResponse);
    table.erase(found);
    if (onResponse)
        onResponse(response.json);
}

void PendingRequests::timerCallback()
{
    const auto now = clock();
    std::vector<Entry> expired;
    for (auto it = table.begin(); it != table.end();)
    {
        const auto timeoutMs = it->second.request.timeout.inMilliseconds();
        if (timeoutMs > 0 && now > it->second.addedMs + static_cast<double>(timeoutMs))
        {
            expired.push_back(std::move(it->second));
            it = table.erase(it);
        }
        else
            ++it;
    }
    if (expired.empty())
        return;

    std::sort(expired.begin(), expired.end(),
              [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });

    // A callback may destroy this object; the callbacks of the other expired requests would then
    // reach an owner that no longer exists, so they are dropped like every waiting request.
    const auto stillAlive = alive;
    for (auto& entry : expired)
    {
        if (!*stillAlive)
            return;
        if (entry.request.onTimeout)
            entry.request.onTimeout();
    }
}

} // namespace selvane::v2::CoreConnection
