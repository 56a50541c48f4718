#include "support/ChildProcess.h"

#include "common/events/EventQueue.h"
#include "common/log/Log.h"
#include "common/threads/Shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

using selvane::ThreadStopRegistration;
using selvane::test::ChildResult;
using selvane::test::runInChildProcess;
using selvane::vt::EventQueue;
using namespace std::chrono_literals;

namespace
{

/** A thread that logs every millisecond until it is stopped, registered to stop at the program's
    end. */
class LoggingThread
{
public:
    explicit LoggingThread(const std::string& nameToUse)
        : name(nameToUse)
        , thread(
              [this]
              {
                  while (!stopRequested)
                  {
                      LOG_INFO("{} is logging", name);
                      std::this_thread::sleep_for(1ms);
                  }
              })
        , registration(name, [this] { stopAndJoin("by the program's end"); })
    {
    }

    ~LoggingThread() { stopAndJoin("by its owner"); }

    void stopAndJoin(const char* how)
    {
        stopRequested = true;
        if (thread.joinable())
        {
            thread.join();
            LOG_INFO("{} joined {}", name, how);
        }
    }

private:
    const std::string name;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
    ThreadStopRegistration registration; // last: removed before the thread it stops
};

/** Keeps the global queue logging: each task logs and posts the next. */
void logForever(EventQueue* queue)
{
    queue->post(
        [queue]
        {
            LOG_INFO("global queue task is logging");
            std::this_thread::sleep_for(1ms);
            logForever(queue);
        });
}

/** Where `text` first appears in the child's log, failing the test when it does not. */
int lineOf(const ChildResult& result, const std::string& text)
{
    const auto line = result.findLine(text);
    EXPECT_GE(line, 0) << "no line with \"" << text << "\" in\n" << result.log;
    return line;
}

void expectCleanExit(const ChildResult& result)
{
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output; // a ThreadSanitizer report ends it with 66
    EXPECT_EQ(result.output.find("ThreadSanitizer"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("log error"), std::string::npos) << result.output;
}

} // namespace

// The program ends through exit() while the global queue keeps logging: the queue is
// stopped and joined before the logger stops, and nothing is reported.
TEST(ProgramEnd, TheGlobalQueueLoggingAtExitIsStoppedBeforeTheLogger)
{
    const auto result = runInChildProcess(
        []
        {
            auto* global = EventQueue::getGlobal();
            std::atomic<bool> ran{false};
            global->post([&ran] { ran = true; });
            while (!ran)
                std::this_thread::sleep_for(1ms);
            logForever(global);
            std::this_thread::sleep_for(50ms);
            std::exit(0);
        });
    expectCleanExit(result);
    const auto logging = lineOf(result, "global queue task is logging");
    const auto stopped = lineOf(result, "EventQueue:Global stopped");
    const auto loggerStops = lineOf(result, "Threads stopped; stopping the logger");
    EXPECT_LT(logging, stopped);
    EXPECT_LT(stopped, loggerStops);
    // The logger's stop line is the last: nothing of the queue comes after it.
    EXPECT_EQ(loggerStops, static_cast<int>(result.logLines().size()) - 1) << result.log;
}

// Registered threads stop newest first, then the global queue, then the logger; a registration
// destroyed before the end is not called.
TEST(ProgramEnd, RegisteredThreadsStopNewestFirstBeforeTheGlobalQueue)
{
    const auto result = runInChildProcess(
        []
        {
            EventQueue::getGlobal();
            // Statics: they live on into the end, as long-lived threads of a program do.
            static auto* const first = new LoggingThread("first");
            static auto* const second = new LoggingThread("second");
            auto early = std::make_unique<LoggingThread>("early");
            std::this_thread::sleep_for(20ms);
            early.reset();
            static_cast<void>(first);
            static_cast<void>(second);
            std::exit(0);
        });
    expectCleanExit(result);
    EXPECT_GE(result.findLine("early joined by its owner"), 0) << result.log;
    EXPECT_EQ(result.findLine("early joined by the program's end"), -1) << result.log;
    const auto second = lineOf(result, "second joined by the program's end");
    const auto first = lineOf(result, "first joined by the program's end");
    const auto global = lineOf(result, "EventQueue:Global stopped");
    const auto logger = lineOf(result, "Threads stopped; stopping the logger");
    EXPECT_LT(second, first);
    EXPECT_LT(first, global);
    EXPECT_LT(global, logger);
}

// After the end nothing is written, nothing complains, and the global queue starts no more.
TEST(ProgramEnd, AfterTheEndLoggingDoesNothingAndTheGlobalQueueStaysStopped)
{
    const auto result = runInChildProcess(
        []
        {
            EventQueue::getGlobal();
            LOG_INFO("before the end");
            selvane::stopThreadsThenLogger();
            selvane::stopThreadsThenLogger();
            LOG_ERROR("after the end");
            std::cout << (EventQueue::getGlobal()->isStarted() ? "GLOBAL RESTARTED" : "GLOBAL STOPPED")
                      << std::endl;
        });
    expectCleanExit(result);
    EXPECT_NE(result.output.find("GLOBAL STOPPED"), std::string::npos) << result.output;
    EXPECT_GE(result.findLine("before the end"), 0) << result.log;
    EXPECT_EQ(result.findLine("after the end"), -1) << result.log;
}
