/*
 * Keeps the reported keys in one process-wide set, so all callers share a single key space.
 */
#include "webhost/documents/ReportOnce.h"

#include <set>

namespace selvane::documents
{

namespace
{
constexpr std::size_t maxKeys = 4096;

std::set<juce::String>& reported()
{
    static std::set<juce::String> keys;
    return keys;
}
} // namespace

bool isFirstReport(const juce::String& key)
{
    auto& keys = reported();
    // With 4096 keys stored, a known key stays quiet; a new one empties the set first.
    if (keys.size() >= maxKeys && !keys.contains(key))
        keys.clear();
    return keys.insert(key).second;
}

void forgetReports()
{
    reported().clear();
}

} // namespace selvane::documents
