/*
 * Exercises an event queue that runs posted tasks on its own thread, covering start, stop,
 * restart, load reports, failing tasks and message subscribers. Tests that need a fresh process, a
 * log of their own or a fatal check run their body in a child process, and the parent then reads
 * the child's captured output and log. A failed EXPECT in the child only prints text there, so the
 * parent has to search the output for it. Tests wait by pumping the message loop until a condition
 * holds, mostly through a helper that posts a task and watches a flag.
 */
#include "support/ChildProcess.h"
#include "support/LogSince.h"
#include "support/Pump.h"

#include "common/events/EventQueue.h"
#include "common/events/MessageSubscriptionHandler.h"
#include "common/log/Log.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <iostream>
#include <latch>
#include <thread>

using selvane::test::countOccurrences;
using selvane::test::LogSince;
using selvane::test::pumpUntil;
using selvane::test::runInChildProcess;
using selvane::vt::EventQueue;
using namespace std::chrono_literals;

namespace
{

/** Runs `task` on the queue and waits (pumping the message loop) until it has run. */
template <typename Task>
bool runOnQueue(EventQueue& queue, Task task)
{
    // The flag is shared because the wait may give up before the task has run. The posted lambda
    // then still owns a live flag instead of a reference into a finished call.
    auto done = std::make_shared<std::atomic<bool>>(false);
    queue.post(
        [task, done]() mutable
        {
            // The flag is set after the task, so a true result means the task has finished and its
            // writes can be read by the caller. A task that throws leaves the flag false.
            task();
            *done = true;
        });
    // The result is false when the wait ends without the flag, so callers check it before they
    // rely on what the task wrote.
    return pumpUntil([done] { return done->load(); });
}

// Short periods let several utilisation reports arrive while a test waits. The restart test also
// derives its pause from `utilisationReport`.
const EventQueue::Timing fast{10ms, 20ms};

} // namespace

TEST(EventQueue, GlobalQueueStartsOnceUnderConcurrentFirstUse)
{
    // The global queue belongs to the whole process, and another test may already have used it.
    // Only a new process makes the calls below the first use.
    const auto result = runInChildProcess(
        []
        {
            // The latch count equals the number of threads. The first three block until the fourth
            // arrives, so the four calls to `getGlobal` come as close together as possible.
            std::latch go(4);
            std::atomic<EventQueue*> seen[4] = {};
            std::vector<std::thread> threads;
            for (int i = 0; i < 4; ++i)
                threads.emplace_back(
                    [&, i]
                    {
                        go.arrive_and_wait();
                        // Each thread writes only its own slot, and the slots are compared after
                        // the joins.
                        seen[i] = EventQueue::getGlobal();
                    });
            for (auto& thread : threads)
                thread.join();
            for (int i = 1; i < 4; ++i)
                std::cout << (seen[i] == seen[0] ? "" : "DIFFERENT QUEUES\n");

            auto* global = EventQueue::getGlobal();
            std::string juceName, osName;
            // Both names are read inside a task because `getCurrentThread` and `pthread_self`
            // describe the calling thread, which must be the queue's.
            runOnQueue(*global,
                       [&]
                       {
                           juceName = juce::Thread::getCurrentThread()->getThreadName().toStdString();
                           char name[32] = {};
                           pthread_getname_np(pthread_self(), name, sizeof(name));
                           osName = name;
                       });
            std::cout << "JUCE NAME=" << juceName << "\nOS NAME=" << osName << std::endl;
        });
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.output.find("DIFFERENT QUEUES"), std::string::npos);
    EXPECT_NE(result.output.find("JUCE NAME=EventQueue:Global\n"), std::string::npos) << result.output;
    // The system keeps 15 characters of a thread's name.
    EXPECT_NE(result.output.find("OS NAME=EventQueue:Glob\n"), std::string::npos) << result.output;
    // One line of each kind shows that the four racing callers started a single thread. Equal
    // pointers alone would not rule out a second start.
    EXPECT_EQ(countOccurrences(result.log, "EventQueue:Global is starting"), 1) << result.log;
    EXPECT_EQ(countOccurrences(result.log, "EventQueue:Global is running"), 1) << result.log;
    const auto starting = result.findLine("EventQueue:Global is starting");
    // The index is used as a subscript next, so a line that was not found has to end the test
    // here.
    ASSERT_GE(starting, 0);
    // The level fills the first nine characters of a log line: "INFO" and five spaces.
    EXPECT_EQ(result.logLines()[static_cast<std::size_t>(starting)].substr(0, 9), "INFO     ");
}

TEST(EventQueue, RestartAfterStopLogsNoTimerError)
{
    const auto result = runInChildProcess(
        []
        {
            // The level is lowered before the queue exists, because the checks at the end also
            // look for its thread exit message.
            selvane::log::LoggerSingleton::instance().setLogLevel(selvane::log::traceLevel);
            EventQueue queue("Restart", true, fast);
            const LogSince log;
            // The lines are counted afresh on each call, so a figure taken earlier can serve as
            // the baseline for a later wait.
            const auto reports = [&log] { return log.count("EventQueue:Restart util="); };

            queue.start();
            // Waiting for two reports shows that the timer goes on repeating and does not fire
            // just once.
            EXPECT_TRUE(pumpUntil([&] { return reports() >= 2; }));
            queue.stop();
            EXPECT_FALSE(queue.isStarted());

            // Started again at once, while the last run's timers were still armed.
            queue.start();
            EXPECT_TRUE(runOnQueue(queue, [] {}));
            // The baseline is taken after a task has run in the new run. Two more reports then
            // show that the timers work again after the quick restart.
            const auto before = reports();
            EXPECT_TRUE(pumpUntil([&] { return reports() >= before + 2; }));
            queue.stop();
            // The second stop meets a queue that is already stopped and must log no error and
            // change nothing.
            queue.stop();

            // Started again after the last run's timers would have expired.
            const auto stoppedAt = std::chrono::steady_clock::now();
            // The pause pumps the message loop for five report periods instead of sleeping, so
            // messages are still handled meanwhile. Its result needs no check, as the condition
            // depends on time alone.
            pumpUntil([&]
                      { return std::chrono::steady_clock::now() > stoppedAt + 5 * fast.utilisationReport; });
            queue.start();
            const auto again = reports();
            EXPECT_TRUE(pumpUntil([&] { return reports() >= again + 2; }));
            // The queue is still started when it goes out of scope, so its destruction while
            // running is covered too.
            EXPECT_TRUE(runOnQueue(queue, [] {}));
        });
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.log.find("error in async timer"), std::string::npos) << result.log;
    EXPECT_EQ(result.log.find("ERROR"), std::string::npos) << result.log;
    // There are three calls to `start`, so exactly three lines of each kind are expected.
    EXPECT_EQ(countOccurrences(result.log, "EventQueue:Restart is starting"), 3);
    EXPECT_EQ(countOccurrences(result.log, "EventQueue:Restart is running"), 3);
    EXPECT_GT(countOccurrences(result.log, "EventQueue:Restart thread thread exit check"), 0);
    // googletest prints the word "Failure" for each failed check, which is how a failure inside
    // the child reaches this process.
    EXPECT_EQ(result.output.find("Failure"), std::string::npos) << result.output;
}

TEST(EventQueue, StopEndsTheThreadAndPostedWorkWaitsForTheNextStart)
{
    EventQueue queue("Stopping", false, fast);
    queue.start();
    // A finished task proves that the thread was really up before the stop is tested.
    ASSERT_TRUE(runOnQueue(queue, [] {}));
    EXPECT_TRUE(queue.isThreadRunning());
    queue.stop();
    EXPECT_FALSE(queue.isThreadRunning());
    EXPECT_FALSE(queue.isStarted());

    // Work posted while stopped waits for the next start.
    std::atomic<bool> ran{false};
    // The post must neither run the task at once nor drop it. The flag stays false until the queue
    // is started again.
    queue.post([&] { ran = true; });
    EXPECT_FALSE(ran.load());
    queue.start();
    EXPECT_TRUE(pumpUntil([&] { return ran.load(); }));
}

TEST(EventQueue, IdleQueueReportsZeroLoadAtDebug)
{
    const auto result = runInChildProcess(
        []
        {
            selvane::log::LoggerSingleton::instance().setLogLevel(selvane::log::debugLevel);
            EventQueue queue("Idle", false, fast);
            const LogSince log;
            queue.start();
            EXPECT_TRUE(pumpUntil([&log] { return log.count("EventQueue:Idle util=") >= 3; }));
        });
    ASSERT_TRUE(result.exited) << result.output;
    const auto line = result.findLine("EventQueue:Idle util=");
    ASSERT_GE(line, 0) << result.log;
    const auto text = result.logLines()[static_cast<std::size_t>(line)];
    EXPECT_EQ(text.substr(0, 9), "DEBUG    ");
    // This is the full tail of a report for a window without tasks. The average wait must come out
    // as 0.0 although there is no task to divide by.
    const std::string expected = "EventQueue:Idle util=0.0%  tasks=0  avgWait=0.0ms  maxWait=0.0ms";
    // Only the end of the line is compared, since what stands between the level and the queue's
    // name is not fixed.
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
    EXPECT_EQ(result.log.find("WARNING"), std::string::npos);
    EXPECT_EQ(result.output.find("Failure"), std::string::npos) << result.output;
}

TEST(EventQueue, SustainedLoadWarnsThenReportsOverload)
{
    const auto result = runInChildProcess(
        []
        {
            selvane::log::LoggerSingleton::instance().setLogLevel(selvane::log::debugLevel);
            EventQueue queue("Load", true);
            queue.start();
            const auto window = [&queue](std::uint64_t busyNs)
            {
                // Setting the figures and reporting form one task on the queue's thread, so no
                // other task can alter the figures in between.
                EXPECT_TRUE(runOnQueue(queue,
                                       [&queue, busyNs]
                                       {
                                           auto& figures = queue.statisticsForTesting();
                                           // Moving the start back makes the window about ten
                                           // seconds long without waiting. With 9.5 s busy the
                                           // load is 95.0%, and 120 ms of waiting over 4 tasks
                                           // averages 30.0 ms.
                                           figures.windowStart = EventQueue::Clock::now() - 10s;
                                           figures.busyNs = busyNs;
                                           figures.taskCount = 4;
                                           figures.totalWaitNs = 120'000'000;
                                           figures.maxWaitNs = 50'000'000;
                                           queue.reportUtilisation();
                                       }));
            };
            // Four windows at 95% give two warnings and then two overload errors, because the
            // third in a row counts as sustained.
            for (int i = 0; i < 4; ++i)
                window(9'500'000'000);
            // A window at 70% ends the run of high windows, so the 85% window after it is a plain
            // warning again and not a fifth overload.
            window(7'000'000'000);
            window(8'500'000'000);
        });
    ASSERT_TRUE(result.exited) << result.output;
    const auto lines = result.logLines();
    std::vector<std::string> reports;
    // Keeps the level and the text from the queue's name onwards, dropping the variable part
    // between them. The whole list is compared, so an extra or missing report fails too.
    for (const auto& line : lines)
        if (line.find("EventQueue:Load ") != std::string::npos && line.find("util=") != std::string::npos)
            reports.push_back(line.substr(0, 9) + line.substr(line.find("EventQueue:Load ")));
    const std::string figures = "tasks=4  avgWait=30.0ms  maxWait=50.0ms";
    const std::vector<std::string> expected{
        "WARNING  EventQueue:Load high utilisation — util=95.0%  " + figures,
        "WARNING  EventQueue:Load high utilisation — util=95.0%  " + figures,
        "ERROR    EventQueue:Load overloaded — util=95.0%  " + figures + "  (3x10s sustained)",
        "ERROR    EventQueue:Load overloaded — util=95.0%  " + figures + "  (4x10s sustained)",
        "DEBUG    EventQueue:Load util=70.0%  " + figures,
        "WARNING  EventQueue:Load high utilisation — util=85.0%  " + figures,
    };
    EXPECT_EQ(reports, expected) << result.log;
}

TEST(EventQueue, PostedTasksRunInOrderOnTheQueueAndCountInTheReport)
{
    const auto result = runInChildProcess(
        []
        {
            selvane::log::LoggerSingleton::instance().setLogLevel(selvane::log::debugLevel);
            EventQueue queue("Tasks", true);
            queue.start();
            // Written on the queue's thread and read here only after `runOnQueue` has seen its
            // flag, so no lock is needed.
            std::vector<int> order;
            queue.post([&] { order.push_back(1); });
            queue.post([] { throw std::runtime_error("task broke"); });
            // An int is not a `std::exception`, so this reaches the handling for unknown
            // exceptions. The task after it shows that neither throw ended the thread.
            queue.post([] { throw 3; });
            queue.post([&] { order.push_back(2); });
            bool onQueueThread = false;
            EXPECT_TRUE(runOnQueue(queue,
                                   [&]
                                   {
                                       onQueueThread = juce::Thread::getCurrentThread() == &queue;
                                       // The report is made from inside the fifth task, which has
                                       // not finished and so is not counted. The two tasks that
                                       // threw are.
                                       queue.reportUtilisation();
                                   }));
            EXPECT_EQ(order, (std::vector<int>{1, 2}));
            EXPECT_TRUE(onQueueThread);
        });
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.output.find("Failure"), std::string::npos) << result.output;
    EXPECT_GE(result.findLine("EventQueue:Tasks task failed: task broke"), 0) << result.log;
    EXPECT_GE(result.findLine("EventQueue:Tasks task failed with an unknown exception"), 0);
    // The window is short, so the report may come at any level; it counts the four tasks before it.
    EXPECT_GE(result.findLine("  tasks=4  avgWait="), 0) << result.log;
}

namespace
{
struct Boundaries
{
    float width = 0;
};

// The smallest concrete handler: it overrides the message callback with nothing and inherits the
// constructors, so a test can pass a queue or a null pointer.
class BoundariesSubscriber : public selvane::vt::MessageSubscriptionHandler<Boundaries>
{
public:
    using MessageSubscriptionHandler::MessageSubscriptionHandler;
    void handleMessage(const Boundaries&) override {}
};
} // namespace

TEST(EventQueue, SubscriptionNeedsAQueue)
{
    EventQueue queue("Subscriptions", false);
    BoundariesSubscriber subscriber(&queue);
    EXPECT_EQ(&subscriber.getQueue(), &queue);
    // Creating a subscriber must not start the queue it is attached to.
    EXPECT_FALSE(queue.isStarted());

    // A null queue fails a check that ends the process, so it is tried in a child, which is
    // expected to die by a signal.
    const auto result = runInChildProcess([] { BoundariesSubscriber never(nullptr); });
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_GE(result.findLine("FAILED EXPRESSION: ptr != nullptr "), 0) << result.log;
}
