#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace selvane
{

/** The stages that can be timed; their printed names are StatsLogger::statNames. */
enum StatId : std::uint16_t
{
    AudioProcessor_AudioDeviceIOCallback = 0,
    AudioProcessor_PrepareProcessors = 1,
    AudioProcessor_SkippingProcessing = 2,
    AudioProcessor_InputChannelProcessing = 3,
    AudioProcessor_ImmersiveProcessing = 4,
    AudioProcessor_OutputChannelProcessing = 5,
    ImmersiveCalculator_RecalculateAllGroups = 6,
    ImmersiveCalculator_RecalculateObject = 7,
    ImmersiveCalculator_PopulateDM = 8,
    ImmersiveCalculator_RefreshSpeakers = 9,
    ImmersiveCalculator_RefreshLoudspeakers = 10,
    ImmersiveCalculator_Commit = 11,
    HaasCalculation_ComputeOptimalDelay = 12,
    Metering_ProcessIncomingPacket = 13,
    MeteringServer_GetStream = 14,
    MeteringServer_RenderCompressedMessage = 15,
};

/** Times named stages with almost no cost on the measured thread (a clock read, at most one
    compare-and-swap per window and three atomic additions; no lock, no allocation) and writes a
    summary per stage at DEBUG each reporting period. Counters are reset every period, whether
    or not the level lets the lines through. */
class StatsLogger
{
public:
    static constexpr std::size_t numStats = 16;
    static constexpr int defaultReportingPeriodMs = 60000;
    static const char* const statNames[numStats];

    using TimePoint = std::chrono::steady_clock::time_point;
    using ClockFunction = TimePoint (*)();

    static StatsLogger& instance();

    /** Begins the calling thread's measurement of `id` (0 to 15); a second start restarts it. */
    static void start(std::uint16_t id);

    /** Ends the calling thread's measurement of `id`; without a start on this thread, nothing. */
    static void stop(std::uint16_t id);

    /** Reports every `periodMs` on the message thread; while reporting, a second call changes
        nothing. */
    void startReporting(int periodMs);
    void stopReporting();

    /** The period of the running report, or 0 when not reporting. */
    int getReportingPeriodMs() const;

    /** Writes one line per measured stage and resets the counters; nothing when nothing was
        measured. */
    void logStats();

    /** Test seam: the clock behind every measurement and report (null: the steady clock). */
    static void setClockForTesting(ClockFunction clock);

    ~StatsLogger();
    StatsLogger(const StatsLogger&) = delete;
    StatsLogger& operator=(const StatsLogger&) = delete;

private:
    StatsLogger() = default;

    struct Slot
    {
        std::atomic<std::uint64_t> sumUs{0};
        std::atomic<std::uint64_t> sumOfSquaresUs{0};
        std::atomic<std::uint64_t> count{0};
        std::atomic<std::int64_t> windowStartUs{0}; // 0: no window yet
    };

    class StatsTimer;

    static TimePoint now();

    static thread_local std::array<TimePoint, numStats> startTimes;
    static std::array<Slot, numStats> slots;
    static std::atomic<ClockFunction> clock;

    mutable std::mutex lock;
    std::unique_ptr<StatsTimer> timer;
};

/** Times the enclosing scope as one measurement of `id`. */
class ScopedStat
{
public:
    explicit ScopedStat(std::uint16_t idToUse)
        : id(idToUse)
    {
        StatsLogger::start(id);
    }
    ~ScopedStat() { StatsLogger::stop(id); }

    ScopedStat(const ScopedStat&) = delete;
    ScopedStat& operator=(const ScopedStat&) = delete;

private:
    std::uint16_t id;
};

} // namespace selvane
