/*
 * Checks the message-thread test and the assertion built on it. The passing cases run in the test
 * process, while the failing one runs in a child because the assertion ends the program with
 * SIGABRT.
 */
#include "common/threads/MessageThread.h"

#include "support/ChildProcess.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

using selvane::isMessageThreadOrNone;
using selvane::test::runInChildProcess;

namespace
{

void messageThreadOnly()
{
    SELVANE_ASSERT_MESSAGE_THREAD();
}

} // namespace

TEST(MessageThread, OnlyTheMessageThreadPasses)
{
    // The thread that runs the tests is the message thread.
    EXPECT_TRUE(isMessageThreadOrNone());
    messageThreadOnly();

    bool onWorker = true;
    std::thread([&] { onWorker = isMessageThreadOrNone(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(MessageThread, CallFromAnotherThreadIsAContractFailure)
{
#if !SELVANE_CHECK_MESSAGE_THREAD
    GTEST_SKIP() << "release builds leave the check out";
#endif
    const auto result = runInChildProcess(
        []
        {
            std::thread worker(messageThreadOnly);
            worker.detach();
            // Keeps the child's message thread alive while the detached worker fails its
            // assertion. The 30 seconds are only an upper limit, since the abort ends the pumping
            // early.
            selvane::test::pumpFor(std::chrono::seconds(30));
        });
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);
    const auto critical = result.findLine("Not on the message thread IN ");
    ASSERT_GE(critical, 0) << result.log;
    const auto line = result.logLines()[static_cast<std::size_t>(critical)];
    EXPECT_NE(line.find("MessageThreadTest.cpp ON LINE "), std::string::npos) << line;
    EXPECT_NE(line.find("FAILED EXPRESSION: ::selvane::isMessageThreadOrNone()"), std::string::npos) << line;
    // The search starts at the assertion's line, so the terminate message must come after it.
    EXPECT_GT(result.findLine("std::terminate was called.", critical), critical);
}
