#pragma once

// <utility> first: Boost 1.74's Asio headers use std::exchange without including it (g++ 12).
#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <mutex>

namespace selvane::vt
{

/** A named worker thread running a Boost.Asio io_context. It watches its own load and reports it
    every window (10 s): DEBUG while below 80 % busy, WARNING for the first two windows in a row at
    or above it, then ERROR. */
class EventQueue : public juce::Thread
{
public:
    using Clock = std::chrono::steady_clock;

    /** The figures of the current report window. */
    struct Statistics
    {
        std::uint64_t busyNs = 0;
        std::uint64_t taskCount = 0;
        std::uint64_t totalWaitNs = 0;
        std::uint64_t maxWaitNs = 0;
        std::int32_t overloadStreak = 0; ///< consecutive windows at or above 80 %
        Clock::time_point windowStart{};
    };

    /** How often the thread looks whether it should end, and the length of a report window. */
    struct Timing
    {
        std::chrono::milliseconds threadExitCheck{1000};
        std::chrono::milliseconds utilisationReport{10000};
    };

    EventQueue(const juce::String& name, bool waitForRunOnStop);
    EventQueue(const juce::String& name, bool waitForRunOnStop, Timing timing);
    ~EventQueue() override;

    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    /** The shared queue "Global", started on every call (which does nothing after the first)
        until the program's end stops it for good. Never destroyed: code running in static
        destruction may still post to it (the task is dropped). */
    static EventQueue* getGlobal();

    /** Stops the global queue for good if it was ever made; part of the program's end
        (common/threads/Shutdown.h). */
    static void stopGlobalForGood();

    /** Starts the thread; does nothing while started or after stopForGood(). Safe from any
        thread. */
    void start();

    /** Stops the queue and its thread, leaving it startable again; does nothing while stopped.
        Safe from any thread except the queue's own. */
    void stop();

    /** Stops the queue and its thread; later starts do nothing. Safe from any thread except the
        queue's own. */
    void stopForGood();

    bool isStarted() const { return started.load(); }

    /** Runs `task` on the queue's thread; its wait and run time count towards the load report.
        An exception from the task is logged and goes no further. */
    template <typename Task>
    void post(Task&& task)
    {
        const auto posted = Clock::now();
        boost::asio::post(ioContext,
                          [this, posted, work = std::forward<Task>(task)]() mutable
                          {
                              const auto begun = Clock::now();
                              try
                              {
                                  work();
                              }
                              catch (...)
                              {
                                  logTaskException(std::current_exception());
                              }
                              recordTask(posted, begun, Clock::now());
                          });
    }

    void run() override;

    void scheduleThreadExitCheck();
    void scheduleUtilisationReport();

    /** Logs the window's load and starts a new window; runs on the queue's thread. */
    void reportUtilisation();

    /** Test seam: the current window's figures; touch them only on the queue's thread. */
    Statistics& statisticsForTesting() { return statistics; }

private:
    void recordTask(Clock::time_point posted, Clock::time_point begun, Clock::time_point ended);
    void logTaskException(std::exception_ptr error);
    void resetWindow();

    std::atomic<bool> started{false};
    std::mutex lifecycleLock;   // start and stop take effect one after the other
    bool startsRefused = false; // guarded by lifecycleLock
    boost::asio::io_context ioContext;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> workGuard;
    std::promise<void> runFinished;
    std::future<void> runFinishedFuture;
    boost::asio::steady_timer threadExitCheckTimer;
    boost::asio::steady_timer utilisationReportTimer;
    const bool waitForRunOnStop;
    const Timing timing;
    Statistics statistics;
    std::uint64_t runNumber = 0; // queue thread only: timer handlers of an earlier run do nothing
};

} // namespace selvane::vt
