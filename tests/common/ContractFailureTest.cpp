/*
 * Breaks contracts on purpose and checks what the program leaves behind as it dies. A failed
 * contract ends the process, so each failure happens in a child process, and the test then reads
 * the child's signal, output and log. The checks follow the order of the log: first the critical
 * line naming the failed expression, then the registered trees, then the lines from
 * std::terminate. Trees are registered inside the child, so the test program's own registry is
 * left alone. Two tests fail on a worker thread, once with the message thread pumping and once
 * with it blocked.
 */
#include "support/ChildProcess.h"
#include "support/Pump.h"

#include "common/contracts/Contracts.h"
#include "common/contracts/GslAssertLogger.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using selvane::GslAssertLogger;
using selvane::test::runInChildProcess;

namespace
{

// Fails for odd values: 3 leaves a remainder of 1.
int checkedHalf(int value)
{
    Expects(value % 2 == 0);
    return value / 2;
}

// Fails for each value from -1 upwards; 1 gives 2, which is not below 0.
int failingPostcondition(int value)
{
    const int result = value + 1;
    Ensures(result < 0);
    return result;
}

// The single property makes the dump easy to recognise: "SHOW" is logged as <SHOW name="SHOW
// tree"/>.
juce::ValueTree treeNamed(const char* type)
{
    juce::ValueTree tree(type);
    tree.setProperty("name", juce::String(type) + " tree", nullptr);
    return tree;
}

// Takes the line after which the terminate message has to come. An absent line is reported as -1,
// so the comparisons fail for a missing line as well as for one too early. No uncaught exception
// may be logged, because a failed contract terminates without throwing. The assertion leaves this
// helper, not the calling test.
void expectTerminateLinesAfter(const selvane::test::ChildResult& result, int criticalLine)
{
    const auto terminateLine = result.findLine("std::terminate was called.", criticalLine);
    ASSERT_GT(terminateLine, criticalLine) << result.log;
    EXPECT_EQ(result.findLine("Uncaught exception"), -1);
    EXPECT_GT(result.findLine("Stack trace:", terminateLine), terminateLine);
}

} // namespace

TEST(ContractFailure, PreconditionLogsDumpsRegisteredTreesInOrderAndAborts)
{
    const auto result = runInChildProcess(
        []
        {
            // "Gone" is registered twice and taken out by one call, which must remove both
            // entries. The invalid tree must be passed over in the dump, and unregistering an
            // unknown name must do no harm. That leaves Show, Channels and Venue, in the order
            // they were registered.
            auto& registry = GslAssertLogger::instance();
            registry.registerTree("Show", treeNamed("SHOW"));
            registry.registerTree("Gone", treeNamed("GONE"));
            registry.registerTree("Channels", treeNamed("CHANNELS"));
            registry.registerTree("Invalid", juce::ValueTree());
            registry.registerTree("Gone", treeNamed("GONE"));
            registry.registerTree("Venue", treeNamed("VENUE"));
            registry.unregisterTree("Gone");
            registry.unregisterTree("never registered");
            checkedHalf(3);
        });
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);

    const auto critical = result.findLine("GSL: Precondition failure IN ");
    ASSERT_GE(critical, 0) << result.log;
    // The assertion above has ruled out -1, which would turn into a huge index in this cast.
    const auto line = result.logLines()[static_cast<std::size_t>(critical)];
    EXPECT_EQ(line.substr(0, 9), "CRITICAL ");
    EXPECT_NE(line.find("ContractFailureTest.cpp ON LINE "), std::string::npos);
    // The space at the end belongs to the logged message.
    const std::string ending = ", FAILED EXPRESSION: value % 2 == 0 ";
    EXPECT_EQ(line.substr(line.size() - ending.size()), ending) << line;

    const auto show = result.findLine("--- Begin ValueTree: Show ---");
    const auto channels = result.findLine("--- Begin ValueTree: Channels ---");
    const auto venue = result.findLine("--- Begin ValueTree: Venue ---");
    EXPECT_GT(show, critical);
    EXPECT_GT(channels, show);
    EXPECT_GT(venue, channels);
    EXPECT_NE(result.log.find("<SHOW name=\"SHOW tree\"/>"), std::string::npos) << result.log;
    EXPECT_NE(result.log.find("--- End ValueTree: Venue ---"), std::string::npos);
    // The names are looked for in the whole log, so not even a heading without content may appear
    // for them.
    EXPECT_EQ(result.log.find("Gone"), std::string::npos);
    EXPECT_EQ(result.log.find("Invalid"), std::string::npos);
    expectTerminateLinesAfter(result, venue);
}

TEST(ContractFailure, PostconditionHasItsOwnMessage)
{
    const auto result = runInChildProcess([] { failingPostcondition(1); });
    ASSERT_TRUE(result.signalled);
    const auto critical = result.findLine("GSL: Postcondition failure IN ");
    ASSERT_GE(critical, 0) << result.log;
    EXPECT_NE(result.logLines()[static_cast<std::size_t>(critical)].find("FAILED EXPRESSION: result < 0 "),
              std::string::npos);
    expectTerminateLinesAfter(result, critical);
}

TEST(ContractFailure, FailureOnAWorkerThreadDumpsOnTheMessageThread)
{
    const auto result = runInChildProcess(
        []
        {
            GslAssertLogger::instance().registerTree("Show", treeNamed("SHOW"));
            std::thread worker([] { checkedHalf(5); });
            worker.detach();
            // Keeps the message thread running so that it can carry out the dump for the worker.
            // The 30 seconds are an upper bound, since the abort ends the child before that.
            selvane::test::pumpFor(std::chrono::seconds(30));
        });
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);
    const auto critical = result.findLine("GSL: Precondition failure IN ");
    ASSERT_GE(critical, 0);
    const auto dump = result.findLine("--- Begin ValueTree: Show ---", critical);
    EXPECT_GT(dump, critical);
    expectTerminateLinesAfter(result, dump);
}

TEST(ContractFailure, BlockedMessageThreadDoesNotKeepTheProgramAlive)
{
    // The time is taken around the whole child, start included, to show that the failing worker
    // doesn't wait for the message thread without end.
    const auto started = std::chrono::steady_clock::now();
    const auto result = runInChildProcess(
        []
        {
            GslAssertLogger::instance().registerTree("Show", treeNamed("SHOW"));
            std::thread worker([] { checkedHalf(7); });
            worker.join(); // the message thread never runs the dump
        });
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_LT(took, std::chrono::seconds(30));
    const auto critical = result.findLine("GSL: Precondition failure IN ");
    ASSERT_GE(critical, 0);
    // The dump is given up, but the critical line and the lines from std::terminate must still be
    // there.
    EXPECT_EQ(result.findLine("--- Begin ValueTree"), -1);
    expectTerminateLinesAfter(result, critical);
}

TEST(ContractFailure, NotNullRefusesNull)
{
    int value = 3;
    gsl::not_null<int*> pointer(&value);
    EXPECT_EQ(*pointer, 3);

    const auto result = runInChildProcess(
        []
        {
            // Null goes in through a variable because gsl::not_null doesn't compile when built
            // from a literal nullptr; the check at run time is the one wanted here.
            int* nothing = nullptr;
            gsl::not_null<int*> never(nothing);
            static_cast<void>(never);
        });
    ASSERT_TRUE(result.signalled);
    EXPECT_GE(result.findLine("FAILED EXPRESSION: ptr != nullptr "), 0) << result.log;
}
