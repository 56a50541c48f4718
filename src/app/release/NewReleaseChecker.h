#pragma once

// Learns which releases the maker's release service offers, at most once per start and once a
// day, keeps the list in the settings file as a cache and serves it to the page.

#include "app/release/ReleaseList.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace selvane
{

/** Where the checker finds the settings file; the application's settings provide it. */
class ReleaseCheckerSettings
{
public:
    virtual ~ReleaseCheckerSettings() = default;

    /** May be null when no settings file could be opened; the checker then keeps no cache. */
    virtual juce::PropertiesFile* getPropertiesFile() = 0;
};

class NewReleaseChecker : public juce::Thread, public juce::ChangeBroadcaster
{
public:
    static constexpr const char* cacheKey = "cachedLumenoReleaseInfo";
    static constexpr const char* timestampKey = "lastReleaseCheckTimestamp";
    /** Read only: lets a test or a staging set-up point the check at another service. */
    static constexpr const char* serviceAddressKey = "releaseServiceAddress";
    static constexpr const char* defaultServiceAddress = "https://releases.selvane.com";
    static constexpr const char* releasesPath = "/v1/releases/lumeno";
    static constexpr juce::int64 checkIntervalMs = 86'400'000;

    /** The request is outside the program's control: it gets its own bounds. */
    struct Limits
    {
        int connectTimeoutMs = 5000;
        int totalTimeoutMs = 20000;
        int maxAnswerBytes = 1 << 20;
    };

    explicit NewReleaseChecker(ReleaseCheckerSettings& settings);
    NewReleaseChecker(ReleaseCheckerSettings& settings, Limits limits);
    ~NewReleaseChecker() override;

    void run() override;

    /** The current list as JSON; any thread. */
    juce::String getReleasesAsJson() const;

    /** Whether this run asked the service (the last check was more than a day ago). */
    bool wasCheckStarted() const { return checkStarted; }

    /** More than one day between the last successful check and now; a check stamped in the
        future is not due. */
    static bool isCheckDue(juce::int64 nowMs, juce::int64 lastCheckMs);

private:
    juce::Time loadCache();
    void saveCache();

    /** The answer's body, or nothing when it broke a limit or the program is ending. An answer
        that did not arrive is an empty text. */
    std::optional<juce::String> fetchAnswer();

    mutable std::mutex releasesMutex;
    std::vector<ReleaseInfo> releases;
    ReleaseCheckerSettings& settings;
    Limits limits;
    juce::String serviceAddress;
    bool checkStarted = false;

    // Lets the destructor cut a request short instead of waiting for the network.
    std::mutex streamMutex;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(NewReleaseChecker)
};

} // namespace selvane
