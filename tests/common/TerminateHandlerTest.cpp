/*
 * Checks what a dying program leaves behind. Children end by an uncaught exception or a direct
 * std::terminate, and the parent expects SIGABRT, the messages in order and a numbered stack trace
 * in the log. The helpers pick the frame lines out of that log and find the path of the test
 * binary, which frames of its own code must name. A further test checks the text form directly,
 * and the last makes the log unwritable to show that the handler still finishes.
 */
#include "support/ChildProcess.h"

#include "common/log/Log.h"
#include "common/terminate/StackTrace.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <unistd.h>

using selvane::test::runInChildProcess;

namespace
{

// A frame is its index padded to two characters, an address of 16 upper-case hex digits and, where
// known, the absolute path of the module.
const std::regex frameLine(R"(^( \d|\d\d+)# 0x[0-9A-F]{16}( in /.+)?$)");

std::string executablePath()
{
    char buffer[PATH_MAX + 1] = {};
    const auto n = readlink("/proc/self/exe", buffer, PATH_MAX);
    // readlink adds no terminating zero, so the length comes from its result. On failure that is
    // -1, which is raised to 0 and gives an empty string.
    return std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
}

// Being volatile, it is read anew at each depth, so the compiler cannot assume when the recursion
// ends.
volatile int recursionFloor = 0;

#pragma GCC diagnostic ignored "-Winfinite-recursion"

[[gnu::noinline]] int recurseThenTerminate(int depth)
{
    if (depth <= recursionFloor)
        std::terminate();
    return recurseThenTerminate(depth - 1) + 1;
}

// Collects the frame lines after line `from`, skipping anything else in between. The index must be
// one that findLine found: -1 would scan the whole log.
std::vector<std::string> traceLines(const selvane::test::ChildResult& result, int from)
{
    std::vector<std::string> frames;
    const auto lines = result.logLines();
    for (auto i = static_cast<std::size_t>(from + 1); i < lines.size(); ++i)
        if (std::regex_match(lines[i], frameLine))
            frames.push_back(lines[i]);
    return frames;
}

} // namespace

TEST(TerminateHandler, UncaughtStdExceptionIsLoggedWithAStackTrace)
{
    const auto result = runInChildProcess([] { throw std::runtime_error("boom"); });
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);

    const auto terminate = result.findLine("std::terminate was called.");
    const auto exception = result.findLine("Uncaught exception: boom");
    const auto trace = result.findLine("Stack trace:");
    ASSERT_GE(terminate, 0) << result.log;
    EXPECT_GT(exception, terminate);
    EXPECT_GT(trace, exception);

    const auto frames = traceLines(result, trace);
    ASSERT_FALSE(frames.empty()) << result.log;
    EXPECT_EQ(frames[0].substr(0, 4), " 0# ");
    const auto ownFrames =
        std::count_if(frames.begin(), frames.end(),
                      [](const std::string& f)
                      {
                          // The length is tested first because the sizes are unsigned: for a
                          // shorter line the subtraction would wrap round and substr would throw.
                          return f.size() > executablePath().size() &&
                                 f.substr(f.size() - executablePath().size()) == executablePath();
                      });
    EXPECT_GT(ownFrames, 0) << result.log;
}

TEST(TerminateHandler, UnknownExceptionHasItsOwnLine)
{
    const auto result = runInChildProcess([] { throw 42; });
    ASSERT_TRUE(result.signalled);
    EXPECT_GE(result.findLine("Unknown uncaught exception."), 0) << result.log;
}

TEST(TerminateHandler, LongTraceIsCompleteAndNumbered)
{
    const auto result = runInChildProcess([] { recurseThenTerminate(300); });
    ASSERT_TRUE(result.signalled) << result.output;
    // Here std::terminate is called with no exception in flight, so the log goes to the trace
    // without an exception line.
    EXPECT_EQ(result.findLine("Uncaught exception"), -1);
    const auto trace = result.findLine("Stack trace:");
    ASSERT_GE(trace, 0);
    const auto frames = traceLines(result, trace);
    ASSERT_GT(frames.size(), 300u);
    // The index is padded to two characters and simply grows beyond that, so 9, 10 and 128 take
    // two, two and three.
    EXPECT_EQ(frames[9].substr(0, 4), " 9# ");
    EXPECT_EQ(frames[10].substr(0, 4), "10# ");
    EXPECT_EQ(frames[128].substr(0, 5), "128# ");
}

TEST(StackTrace, TextForm)
{
    EXPECT_EQ(selvane::stackTraceToString({}), "");
    const auto text = selvane::stackTraceToString({reinterpret_cast<void*>(0x1a2b)});
    // No module is loaded at this made-up address, so the " in" part is left out.
    EXPECT_EQ(text, " 0# 0x0000000000001A2B\n");
    const auto here = selvane::captureStackTrace(0);
    ASSERT_FALSE(here.empty());
    // Numbering starts from 0 for whatever list is passed. The captured address lies in this
    // program's code, so its path is appended.
    const auto own = selvane::stackTraceToString({here.front()});
    EXPECT_NE(own.find(" in " + executablePath()), std::string::npos) << own;
}

// With the disk full every write and flush of the log fails: flushing must still return, and the
// terminate handler must still end the program.
TEST(TerminateHandler, EndsTheProgramWhenTheLogCannotBeWritten)
{
    const auto result = runInChildProcess(
        []
        {
            // Calling instance() starts the logger, so its file is already open when the
            // descriptors are searched.
            const std::filesystem::path logPath = selvane::log::LoggerSingleton::instance().getFilePath();
            // Linux fails every write to /dev/full with "no space left on device", which stands in
            // for a full disk.
            const int full = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(full, 0);
            bool replaced = false;
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            {
                std::error_code error;
                const auto target = std::filesystem::read_symlink(entry.path(), error);
                // dup2 puts /dev/full behind the descriptor number the logger already holds, so
                // the logger goes on writing without noticing the exchange. Entries whose link
                // cannot be read are skipped.
                if (!error && target == logPath)
                    replaced = ::dup2(full, std::stoi(entry.path().filename().string())) >= 0;
            }
            // A failed ASSERT only returns from the lambda, so the child would then not reach the
            // throw and the parent's check for a signal would fail.
            ASSERT_TRUE(replaced);
            LOG_INFO("This line finds the disk full");
            selvane::log::LoggerSingleton::instance().flush();
            throw std::runtime_error("boom");
        });
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);
    // The line's absence from the real file confirms that the writes went to the full device.
    EXPECT_EQ(result.findLine("This line finds the disk full"), -1);
}
