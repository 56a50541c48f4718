/*
 * Drives StatsLogger with a clock the tests set by hand, so durations and shares come out as exact
 * text. Each timing test runs in a child process: it raises the level to DEBUG, installs the
 * clock, takes measurements and triggers reports, and the parent then compares the report lines in
 * the child's log. Reports are triggered directly in one test and by the real timer in the other,
 * where only the measured times are fake.
 */
#include "support/ChildProcess.h"
#include "support/LogSince.h"
#include "support/Pump.h"

#include "common/log/Log.h"
#include "common/stats/StatsLogger.h"

#include <gtest/gtest.h>

#include <thread>

using selvane::StatsLogger;
using selvane::test::runInChildProcess;

namespace
{

// The time in microseconds that fakeClock returns. It is atomic because measurements also run on
// other threads, which read it there.
std::atomic<std::int64_t> fakeNowUs{1'000'000};

StatsLogger::TimePoint fakeClock()
{
    return StatsLogger::TimePoint(std::chrono::microseconds(fakeNowUs.load()));
}

void setNow(std::int64_t us)
{
    fakeNowUs = us;
}

/** The messages of the report lines, in order. */
std::vector<std::string> reportLines(const selvane::test::ChildResult& result)
{
    std::vector<std::string> lines;
    // Keeps the nine-character level column and the message, and drops the time, thread id and
    // source position between them, which differ from run to run.
    for (const auto& line : result.logLines())
        if (const auto at = line.find("[StatsLogger] "); at != std::string::npos)
            lines.push_back(line.substr(0, 9) + line.substr(at));
    return lines;
}

// Records exactly toUs - fromUs for the id on the calling thread, and leaves the clock at toUs.
void measure(std::uint16_t id, std::int64_t fromUs, std::int64_t toUs)
{
    setNow(fromUs);
    StatsLogger::start(id);
    setNow(toUs);
    StatsLogger::stop(id);
}

} // namespace

TEST(StatsLogger, ReportsCountMeanDeviationTotalAndShare)
{
    const auto result = runInChildProcess(
        []
        {
            selvane::log::LoggerSingleton::instance().setLogLevel(selvane::log::debugLevel);
            StatsLogger::setClockForTesting(fakeClock);
            auto& stats = StatsLogger::instance();

            // A stop without a start counts nothing, so the report writes nothing.
            StatsLogger::stop(selvane::Metering_ProcessIncomingPacket);
            stats.logStats();

            // Two starts before one stop measure from the second: 250 us.
            setNow(1'000);
            StatsLogger::start(selvane::Metering_ProcessIncomingPacket);
            setNow(2'000);
            StatsLogger::start(selvane::Metering_ProcessIncomingPacket);
            setNow(2'250);
            StatsLogger::stop(selvane::Metering_ProcessIncomingPacket);
            StatsLogger::stop(selvane::Metering_ProcessIncomingPacket); // no start since the last stop

            // 100 us and 300 us; the window starts at the first of them.
            measure(selvane::MeteringServer_GetStream, 10'000, 10'100);
            measure(selvane::MeteringServer_GetStream, 10'200, 10'500);

            // A measurement on another thread counts; one started here and stopped there does not.
            StatsLogger::start(selvane::AudioProcessor_AudioDeviceIOCallback);
            std::thread([] { measure(selvane::HaasCalculation_ComputeOptimalDelay, 10'500, 10'540); }).join();
            std::thread([] { StatsLogger::stop(selvane::AudioProcessor_AudioDeviceIOCallback); }).join();

            { // A scoped stage.
                // The clock is set before the object is built and moved on before the scope
                // closes, so its destructor records 20,600 - 20,000 = 600 us.
                setNow(20'000);
                selvane::ScopedStat scoped(selvane::MeteringServer_RenderCompressedMessage);
                setNow(20'600);
            }

            // A stage's first window runs from the end of its first measurement to the report. For
            // Metering_ProcessIncomingPacket that is 22,250 - 2,250 = 20,000 us, so 250 us is
            // 1.25%; for the scoped stage it is 22,250 - 20,600 = 1,650 us, so 600 us is 36.36%.
            setNow(22'250);
            stats.logStats();

            // An empty period writes nothing.
            setNow(30'000);
            stats.logStats();

            // The next window of a reported id starts at the report.
            measure(selvane::MeteringServer_GetStream, 40'000, 41'000);
            // The last report was at 22,250, so the window is 42,250 - 22,250 = 20,000 us and
            // 1,000 us make 5.00%.
            setNow(42'250);
            stats.logStats();

            // At INFO nothing is written, but the counters are reset all the same.
            selvane::log::LoggerSingleton::instance().setLogLevel(selvane::log::infoLevel);
            measure(selvane::Metering_ProcessIncomingPacket, 50'000, 50'010);
            stats.logStats();
            selvane::log::LoggerSingleton::instance().setLogLevel(selvane::log::debugLevel);
            // Back at DEBUG, this would print the 10 us measurement if the report at INFO had left
            // it in the counters.
            stats.logStats();
        });
    ASSERT_TRUE(result.exited) << result.output;

    // The deviation is the sample form, dividing by n - 1: 100 and 300 around a mean of 200 give
    // sqrt(20,000 / 1) = 141.42, and a single measurement gives 0. The order of the lines within a
    // report is not the order of measuring. Comparing the whole list also proves that the silent
    // reports added no line.
    const std::vector<std::string> expected{
        "DEBUG    [StatsLogger] HaasCalculation_ComputeOptimalDelay: count=1 mean=40.00us stddev=0.00us "
        "total=0.04ms (0.34%)",
        "DEBUG    [StatsLogger] Metering_ProcessIncomingPacket: count=1 mean=250.00us stddev=0.00us "
        "total=0.25ms (1.25%)",
        "DEBUG    [StatsLogger] MeteringServer_GetStream: count=2 mean=200.00us stddev=141.42us "
        "total=0.40ms (3.29%)",
        "DEBUG    [StatsLogger] MeteringServer_RenderCompressedMessage: count=1 mean=600.00us stddev=0.00us "
        "total=0.60ms (36.36%)",
        "DEBUG    [StatsLogger] MeteringServer_GetStream: count=1 mean=1000.00us stddev=0.00us "
        "total=1.00ms (5.00%)",
    };
    EXPECT_EQ(reportLines(result), expected) << result.log;
}

TEST(StatsLogger, TimerReportsEveryPeriodUntilStopped)
{
    const auto result = runInChildProcess(
        []
        {
            selvane::log::LoggerSingleton::instance().setLogLevel(selvane::log::debugLevel);
            StatsLogger::setClockForTesting(fakeClock);
            auto& stats = StatsLogger::instance();
            EXPECT_EQ(stats.getReportingPeriodMs(), 0);

            stats.startReporting(20);
            stats.startReporting(StatsLogger::defaultReportingPeriodMs); // the running period stays
            EXPECT_EQ(stats.getReportingPeriodMs(), 20);

            const selvane::test::LogSince log;
            measure(selvane::Metering_ProcessIncomingPacket, 1'000, 1'500);
            // The report timer needs a running message loop, so the test pumps until the line
            // appears instead of sleeping.
            EXPECT_TRUE(selvane::test::pumpUntil(
                [&] { return log.contains("Metering_ProcessIncomingPacket: count=1"); }));
            measure(selvane::Metering_ProcessIncomingPacket, 2'000, 2'700);
            // A count of 1 with a mean of 700 shows that the first report reset the counters;
            // otherwise it would be a count of 2 with a mean of 600.
            EXPECT_TRUE(selvane::test::pumpUntil(
                [&] { return log.contains("Metering_ProcessIncomingPacket: count=1 mean=700.00us"); }));

            stats.stopReporting();
            EXPECT_EQ(stats.getReportingPeriodMs(), 0);
            // After a stop a new period is accepted, unlike the second startReporting above, which
            // was ignored while the timer ran.
            stats.startReporting(StatsLogger::defaultReportingPeriodMs);
            EXPECT_EQ(stats.getReportingPeriodMs(), 60000);
            stats.stopReporting();
        });
    ASSERT_TRUE(result.exited) << result.output;
    // A failed EXPECT inside the child does not fail the parent's test by itself, so its printed
    // "Failure" is looked for here.
    EXPECT_EQ(result.output.find("Failure"), std::string::npos) << result.output;
    // Periods in which nothing was measured write nothing, so two measurements give two lines
    // however often the timer fired.
    EXPECT_EQ(reportLines(result).size(), 2u) << result.log;
}

TEST(StatsLogger, StageNames)
{
    // The names are looked up by stage id, so checking both low and high indexes catches a table
    // that has slipped against the ids.
    EXPECT_STREQ(StatsLogger::statNames[0], "AudioProcessor_AudioDeviceIOCallback");
    EXPECT_STREQ(StatsLogger::statNames[selvane::HaasCalculation_ComputeOptimalDelay],
                 "HaasCalculation_ComputeOptimalDelay");
    EXPECT_STREQ(StatsLogger::statNames[selvane::Metering_ProcessIncomingPacket],
                 "Metering_ProcessIncomingPacket");
    EXPECT_STREQ(StatsLogger::statNames[15], "MeteringServer_RenderCompressedMessage");
}
