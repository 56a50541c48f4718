/*
 * Measures how long named stages run and logs a summary of each. A start keeps a time for the
 * calling thread; the stop on that same thread turns it into microseconds and adds them to
 * counters shared by all threads. A JUCE timer calls the report, which takes the counters with
 * atomic exchanges, so measuring threads are not held up by a lock. The mutex guards only the
 * timer object.
 */
#include "common/stats/StatsLogger.h"

#include "common/contracts/Contracts.h"
#include "common/log/Log.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace selvane
{

// Indexed by the StatId value, so the order here must follow the enum: id 13 prints
// "Metering_ProcessIncomingPacket".
const char* const StatsLogger::statNames[numStats] = {
    "AudioProcessor_AudioDeviceIOCallback",
    "AudioProcessor_PrepareProcessors",
    "AudioProcessor_SkippingProcessing",
    "AudioProcessor_InputChannelProcessing",
    "AudioProcessor_ImmersiveProcessing",
    "AudioProcessor_OutputChannelProcessing",
    "ImmersiveCalculator_RecalculateAllGroups",
    "ImmersiveCalculator_RecalculateObject",
    "ImmersiveCalculator_PopulateDM",
    "ImmersiveCalculator_RefreshSpeakers",
    "ImmersiveCalculator_RefreshLoudspeakers",
    "ImmersiveCalculator_Commit",
    "HaasCalculation_ComputeOptimalDelay",
    "Metering_ProcessIncomingPacket",
    "MeteringServer_GetStream",
    "MeteringServer_RenderCompressedMessage",
};

// One set per thread, so two threads can time the same stage at once. A default TimePoint means
// that no measurement is running.
thread_local std::array<StatsLogger::TimePoint, StatsLogger::numStats> StatsLogger::startTimes{};
std::array<StatsLogger::Slot, StatsLogger::numStats> StatsLogger::slots{};
std::atomic<StatsLogger::ClockFunction> StatsLogger::clock{nullptr};

class StatsLogger::StatsTimer : public juce::Timer
{
public:
    explicit StatsTimer(StatsLogger& ownerToUse)
        : owner(ownerToUse)
    {
    }
    ~StatsTimer() override { stopTimer(); }
    void timerCallback() override { owner.logStats(); }

private:
    StatsLogger& owner;
};

namespace
{
std::int64_t microsecondsOf(StatsLogger::TimePoint time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}
} // namespace

StatsLogger& StatsLogger::instance()
{
    static StatsLogger logger;
    return logger;
}

StatsLogger::~StatsLogger()
{
    stopReporting();
}

StatsLogger::TimePoint StatsLogger::now()
{
    const auto testClock = clock.load(std::memory_order_relaxed);
    return testClock != nullptr ? testClock() : std::chrono::steady_clock::now();
}

void StatsLogger::setClockForTesting(ClockFunction clockToUse)
{
    clock.store(clockToUse);
}

void StatsLogger::start(std::uint16_t id)
{
    Expects(id < numStats);
    startTimes[id] = now();
}

void StatsLogger::stop(std::uint16_t id)
{
    Expects(id < numStats);
    const auto end = now();
    auto& begin = startTimes[id];
    if (begin == TimePoint{})
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(end - begin).count();
    begin = TimePoint{};
    // A clock that went backwards counts as 0; cast to unsigned, a negative time would become a
    // huge duration.
    const auto durationUs = static_cast<std::uint64_t>(elapsed > 0 ? elapsed : 0);

    auto& slot = slots[id];
    // The first measurement opens the window. The cheap load spares later calls the exchange, and
    // when several threads arrive together only one sets the time.
    if (slot.windowStartUs.load(std::memory_order_relaxed) == 0)
    {
        std::int64_t none = 0;
        slot.windowStartUs.compare_exchange_strong(none, microsecondsOf(end));
    }
    slot.count.fetch_add(1);
    slot.sumUs.fetch_add(durationUs);
    slot.sumOfSquaresUs.fetch_add(durationUs * durationUs);
}

void StatsLogger::startReporting(int periodMs)
{
    const std::lock_guard guard(lock);
    if (timer != nullptr)
        return;
    timer = std::make_unique<StatsTimer>(*this);
    timer->startTimer(periodMs);
}

void StatsLogger::stopReporting()
{
    const std::lock_guard guard(lock);
    timer.reset();
}

int StatsLogger::getReportingPeriodMs() const
{
    const std::lock_guard guard(lock);
    return timer != nullptr ? timer->getTimerInterval() : 0;
}

void StatsLogger::logStats()
{
    bool anyMeasured = false;
    for (const auto& slot : slots)
        anyMeasured = anyMeasured || slot.count.load() != 0;
    if (!anyMeasured)
        return;

    for (std::size_t id = 0; id < numStats; ++id)
    {
        auto& slot = slots[id];
        const auto count = slot.count.exchange(0);
        if (count == 0)
            continue;
        const auto sum = slot.sumUs.exchange(0);
        const auto sumOfSquares = slot.sumOfSquaresUs.exchange(0);

        const auto n = static_cast<double>(count);
        const auto total = static_cast<double>(sum);
        const double mean = total / n;
        double deviation = 0.0;
        // Sample deviation from the running sums, so no single durations are stored. For 100 and
        // 300 us: total 400, squares 100000, variance (100000 - 160000 / 2) / 1 = 20000, deviation
        // about 141.42 us. One measurement would divide by zero and keeps 0.
        if (count > 1)
        {
            const double variance = (static_cast<double>(sumOfSquares) - total * total / n) / (n - 1.0);
            // Rounding can leave a tiny negative variance, whose root would be NaN.
            deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
        }

        const auto nowUs = microsecondsOf(now());
        // This report's time starts the next window. 600000 us measured in a window of 60000000 us
        // gives 1%; as threads add up, the share can pass 100%.
        const auto windowStart = slot.windowStartUs.exchange(nowUs);
        const auto elapsedUs = windowStart > 0 && nowUs > windowStart ? nowUs - windowStart : 0;
        const double share = elapsedUs > 0 ? total * 100.0 / static_cast<double>(elapsedUs) : 0.0;

        LOG_DEBUG("[StatsLogger] {}: count={} mean={:.2f}us stddev={:.2f}us total={:.2f}ms ({:.2f}%)",
                  statNames[id], count, mean, deviation, total / 1000.0, share);
    }
}

} // namespace selvane
