/*
 * Runs posted tasks one after another on a single thread that drives a Boost.Asio io_context, and
 * measures how busy that thread is. start() prepares a fresh promise and launches run(), which
 * arms two self-renewing timers and then stays inside the io_context until it is stopped. stop()
 * breaks that loop, ends the thread and resets the context so that another start() can follow.
 * Starting and stopping share one mutex, while the statistics and the run number belong to the
 * queue's thread and have no lock.
 */
#include "common/events/EventQueue.h"

#include "common/log/Log.h"

#include <pthread.h>

#include <algorithm>

namespace selvane::vt
{

namespace
{

juce::String threadNameFor(const juce::String& name)
{
    return name.isEmpty() ? juce::String("EventQueue") : "EventQueue:" + name;
}

std::uint64_t nanosecondsBetween(EventQueue::Clock::time_point from, EventQueue::Clock::time_point to)
{
    // A negative span cast to unsigned would become a huge number, so a span that runs backwards
    // counts as 0.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

} // namespace

EventQueue::EventQueue(const juce::String& name, bool waitForRunOnStopToUse)
    : EventQueue(name, waitForRunOnStopToUse, Timing())
{
}

// The work guard keeps ioContext.run() from returning when nothing is pending. It is not released
// between runs, so a run ends through ioContext.stop().
EventQueue::EventQueue(const juce::String& name, bool waitForRunOnStopToUse, Timing timingToUse)
    : juce::Thread(threadNameFor(name))
    , workGuard(boost::asio::make_work_guard(ioContext))
    , threadExitCheckTimer(ioContext)
    , utilisationReportTimer(ioContext)
    , waitForRunOnStop(waitForRunOnStopToUse)
    , timing(timingToUse)
{
}

EventQueue::~EventQueue()
{
    // run() uses the members, so the thread has to end before they are destroyed.
    stop();
}

namespace
{
// Lets stopGlobalForGood() find the queue without creating it.
std::atomic<EventQueue*> globalQueue{nullptr};
}

EventQueue* EventQueue::getGlobal()
{
    static EventQueue* const global = []
    {
        auto* made = new EventQueue("Global", false);
        globalQueue = made;
        return made;
    }();
    global->start();
    return global;
}

void EventQueue::stopGlobalForGood()
{
    if (auto* global = globalQueue.load())
        global->stopForGood();
}

void EventQueue::start()
{
    const std::lock_guard lock(lifecycleLock);
    // The refusal is tested first, so a refused start leaves the started flag as it was.
    if (startsRefused || started.exchange(true))
        return;

    LOG_INFO("{} is starting", getThreadName());
    // A promise can be fulfilled only once, so each run needs a new one. It must be in place
    // before the thread exists, because run() fulfils it.
    runFinished = std::promise<void>();
    runFinishedFuture = runFinished.get_future();
    if (!startThread())
    {
        LOG_ERROR("{} could not start its thread", getThreadName());
        // If the flag stayed set, later starts would do nothing and stop() could wait for a run
        // that never began.
        started = false;
    }
}

void EventQueue::stop()
{
    const std::lock_guard lock(lifecycleLock);
    if (!started.exchange(false))
        return;

    ioContext.stop();
    signalThreadShouldExit();
    // This wait has no time limit, whereas stopThread(2000) kills the thread after two seconds.
    // With the flag set, a long task can therefore finish first.
    if (waitForRunOnStop && runFinishedFuture.valid())
        runFinishedFuture.wait();
    stopThread(2000);
    // A stopped context returns from run() at once until it is restarted, and it may be restarted
    // only after run() has returned. Tasks still queued stay in it and run after the next start().
    ioContext.restart();
    LOG_INFO("{} stopped", getThreadName());
}

// The inner scope releases the mutex because stop() locks it again and std::mutex is not
// recursive. With the flag already set, no start() can slip in between.
void EventQueue::stopForGood()
{
    {
        const std::lock_guard lock(lifecycleLock);
        startsRefused = true;
    }
    stop();
}

void EventQueue::run()
{
    // Linux keeps at most 15 characters of a thread name, and refuses a longer one outright.
    const auto osName = getThreadName().toStdString().substr(0, 15);
    // "EventQueue:Global", for example, reaches the system as "EventQueue:Glob".
    pthread_setname_np(pthread_self(), osName.c_str());

    LOG_INFO("{} is running", getThreadName());

    // Must change before the timers are armed, since each handler captures the number current at
    // that moment.
    ++runNumber;
    statistics = Statistics{};
    statistics.windowStart = Clock::now();
    scheduleThreadExitCheck();
    scheduleUtilisationReport();

    ioContext.run();

    // Leave no timer armed: a wait left pending here would complete in the next run.
    threadExitCheckTimer.cancel();
    utilisationReportTimer.cancel();

    try
    {
        runFinished.set_value();
    }
    catch (const std::future_error&)
    {
        // Already told: nothing waits twice for one run.
    }
}

void EventQueue::scheduleThreadExitCheck()
{
    threadExitCheckTimer.expires_after(timing.threadExitCheck);
    threadExitCheckTimer.async_wait(
        [this, run = runNumber](const boost::system::error_code& error)
        {
            // Cancelling at the end of a run leaves this handler queued until the next run. The
            // number differs by then, so it neither logs the cancellation nor arms a second chain
            // of checks.
            if (run != runNumber)
                return;
            LOG_TRACE("{} thread thread exit check", getThreadName());
            if (error)
            {
                LOG_ERROR("{} error in async timer: {}", getThreadName(), error.message());
                return;
            }
            // Ends the loop when the exit was requested through juce::Thread alone, without
            // stop().
            if (threadShouldExit())
            {
                LOG_INFO("{} thread is exiting, stopping queue", getThreadName());
                ioContext.stop();
                return;
            }
            scheduleThreadExitCheck();
        });
}

void EventQueue::scheduleUtilisationReport()
{
    utilisationReportTimer.expires_after(timing.utilisationReport);
    utilisationReportTimer.async_wait(
        [this, run = runNumber](const boost::system::error_code& error)
        {
            if (run != runNumber || error)
                return;
            reportUtilisation();
            scheduleUtilisationReport();
        });
}

void EventQueue::reportUtilisation()
{
    const auto elapsedNs = nanosecondsBetween(statistics.windowStart, Clock::now());
    // Tasks and timed reports share one thread, so a report never splits a task. 8.5 s of work in
    // a 10 s window gives 0.85, which is above the limit below.
    const double utilisation =
        elapsedNs > 0 ? static_cast<double>(statistics.busyNs) / static_cast<double>(elapsedNs) : 0.0;
    const double averageWaitMs = statistics.taskCount > 0
                                     ? static_cast<double>(statistics.totalWaitNs) /
                                           static_cast<double>(statistics.taskCount) / 1000000.0
                                     : 0.0;
    const double maximumWaitMs = static_cast<double>(statistics.maxWaitNs) / 1000000.0;
    const auto windowSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(timing.utilisationReport).count();

    if (utilisation >= 0.8)
    {
        ++statistics.overloadStreak;
        if (statistics.overloadStreak < 3)
            LOG_WARNING("{} high utilisation — util={:.1f}%  tasks={}  avgWait={:.1f}ms  maxWait={:.1f}ms",
                        getThreadName(), utilisation * 100.0, statistics.taskCount, averageWaitMs,
                        maximumWaitMs);
        else
            LOG_ERROR("{} overloaded — util={:.1f}%  tasks={}  avgWait={:.1f}ms  maxWait={:.1f}ms  ({}x{}s "
                      "sustained)",
                      getThreadName(), utilisation * 100.0, statistics.taskCount, averageWaitMs,
                      maximumWaitMs, statistics.overloadStreak, windowSeconds);
    }
    else
    {
        statistics.overloadStreak = 0;
        LOG_DEBUG("{} util={:.1f}%  tasks={}  avgWait={:.1f}ms  maxWait={:.1f}ms", getThreadName(),
                  utilisation * 100.0, statistics.taskCount, averageWaitMs, maximumWaitMs);
    }

    resetWindow();
}

void EventQueue::resetWindow()
{
    // The streak counts across windows, so it survives the reset.
    const auto streak = statistics.overloadStreak;
    statistics = Statistics{};
    statistics.overloadStreak = streak;
    statistics.windowStart = Clock::now();
}

void EventQueue::recordTask(Clock::time_point posted, Clock::time_point begun, Clock::time_point ended)
{
    // The whole wait counts in the window where the task ends, even if it was posted in an earlier
    // one. Failed tasks count too, as post() catches their exception before calling this.
    const auto waitNs = nanosecondsBetween(posted, begun);
    statistics.busyNs += nanosecondsBetween(begun, ended);
    statistics.taskCount += 1;
    statistics.totalWaitNs += waitNs;
    statistics.maxWaitNs = std::max(statistics.maxWaitNs, waitNs);
}

void EventQueue::logTaskException(std::exception_ptr error)
{
    try
    {
        // Rethrowing gives access to the type behind the pointer.
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("{} task failed: {}", getThreadName(), std::string(e.what()));
    }
    catch (...)
    {
        LOG_ERROR("{} task failed with an unknown exception", getThreadName());
    }
}

} // namespace selvane::vt
