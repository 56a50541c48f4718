/*
 * Tests the logger from its output. Because the logger is shared by the whole process, opens its
 * file on first use and keeps that file, the tests that depend on a fresh start run a lambda
 * through runInChildProcess and then check the log, the output and the exit state that come back.
 * Anything that prepares the file or the path must therefore come before the first LOG call in the
 * child. The backend-name and default-path tests run in the test process itself.
 */
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include "common/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <thread>

using selvane::test::runInChildProcess;

namespace
{

// Counts what getline yields, so a last line without a newline still counts, and a file that
// cannot be opened gives 0.
std::size_t countLines(const std::string& path)
{
    std::ifstream in(path);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

// level (9) time [tid] file:line (28) logger (12) message
const std::regex linePattern(R"(^(.{9}) (\d\d:\d\d:\d\d\.\d{9}) \[(\d+)\] (.{28}) (.{12}) (.*)$)");

} // namespace

TEST(Logger, LinesFollowThePatternAndTheFileIsTruncated)
{
    const auto result = runInChildProcess(
        []
        {
            {
                // The inner scope closes this stream before the first LOG call opens the same
                // path. The text is then on disk, and its absence later shows that the logger
                // truncated the file instead of appending to it.
                std::ofstream old(selvane::log::logFilePath);
                old << "left over from an earlier run\n";
            }
            LOG_INFO("hello {} and {}", 42, juce::String("juce text"));
            LOG_WARNING("careful");
            LOG_ERROR("broken");
            LOG_CRITICAL("fatal");
            LOG_DEBUG("not written at INFO");
        });
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0);

    const auto lines = result.logLines();
    // The logger's own start line plus four messages make five; the debug line is below the INFO
    // level and adds nothing. This has to be an ASSERT because the loop below indexes lines by the
    // size of expected.
    ASSERT_EQ(lines.size(), 5u) << result.log;
    EXPECT_EQ(result.log.find("left over"), std::string::npos);

    const std::vector<std::pair<std::string, std::string>> expected{
        {"INFO     ", "Logger started with output file \"" + result.logPath + "\""},
        {"INFO     ", "hello 42 and juce text"},
        {"WARNING  ", "careful"},
        {"ERROR    ", "broken"},
        {"CRITICAL ", "fatal"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, linePattern)) << lines[i];
        EXPECT_EQ(m[1].str(), expected[i].first);
        EXPECT_EQ(m[5].str(), "root        ");
        EXPECT_EQ(m[6].str(), expected[i].second);
        if (i > 0)
        {
            EXPECT_EQ(m[4].str().substr(0, 15), "LoggerTest.cpp:") << lines[i];
        }
    }

    // The time is UTC: compare the hour with the clock of this process.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, linePattern));
    const auto now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const int loggedHour = std::stoi(m[2].str().substr(0, 2));
    // This clock is read after the child has logged, so the hour may have turned in between. A
    // line logged at 23:59:59 and checked at 00:00:01 gives (23 + 1) % 24 = 0, which still passes.
    EXPECT_TRUE(loggedHour == utc.tm_hour || (loggedHour + 1) % 24 == utc.tm_hour);
}

TEST(Logger, FlushWaitsForEveryLineQueuedBeforeIt)
{
    const auto result = runInChildProcess(
        []
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back(
                    [t]
                    {
                        for (int i = 0; i < 10000; ++i)
                            LOG_INFO("thread {} line {}", t, i);
                    });
            for (auto& thread : threads)
                thread.join();
            // The lines are counted inside the child right after the flush. If the parent counted
            // them, lines written while the child was ending could hide a flush that returned too
            // early.
            selvane::log::LoggerSingleton::instance().flush();
            std::cout << "LINES=" << countLines(selvane::log::logFilePath) << std::endl;
        });
    ASSERT_TRUE(result.exited) << result.output;
    // 40,000 lines and the start line.
    EXPECT_NE(result.output.find("LINES=40001"), std::string::npos) << result.output;
}

TEST(Logger, BackendThreadIsNamedQuillBackend)
{
    // The first LOG call starts the logger if no earlier test has done so, and the flush waits
    // until the backend has worked through the queue, so its thread is running when the tasks are
    // listed.
    LOG_INFO("make sure the logger runs");
    selvane::log::LoggerSingleton::instance().flush();
    bool found = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        // Linux gives each thread's name in its comm file, cut to 15 characters; the 12 of this
        // name fit. The kernel ends the name with a newline, which getline removes.
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found = found || name == "QuillBackend";
    }
    EXPECT_TRUE(found);
}

TEST(Logger, PathSetAfterFirstUseChangesNothing)
{
    selvane::test::TempFolder folder;
    const auto other = folder.getChildFile("other.log").getFullPathName().toStdString();
    const auto result = runInChildProcess(
        [other]
        {
            LOG_INFO("first");
            selvane::log::setLogFilePath(other.c_str());
            LOG_INFO("second");
        });
    // The start line, "first" and "second" are all in the original file, and the other file is
    // never created.
    EXPECT_EQ(result.logLines().size(), 3u) << result.log;
    EXPECT_NE(result.log.find("second"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST(Logger, UnopenableFileIsReportedAndLoggingGoesOn)
{
    const auto result = runInChildProcess(
        []
        {
            // /dev/null is not a directory, so nothing can be created below it, whatever rights
            // the user running the test has.
            selvane::log::setLogFilePath("/dev/null/cannot/be.log");
            LOG_INFO("nowhere");
            std::cout << "STILL RUNNING" << std::endl;
        });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("FAILED TO INIT LOG FILE /dev/null/cannot/be.log\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("STILL RUNNING"), std::string::npos);
}

TEST(Logger, LevelChangesAndTheVerboseLevelPermission)
{
    using namespace selvane::log;
    const auto result = runInChildProcess(
        []
        {
            auto& logger = LoggerSingleton::instance();
            // The level column is padded to nine characters, which lets the checks below tell a
            // line written at DEBUG from an INFO line that only mentions DEBUG at its end.
            logger.setLogLevel(debugLevel);
            LOG_DEBUG("debug written");
            LOG_TRACE("trace not written");
            logger.setLogLevel(traceLevel);
            LOG_TRACE("trace written");

            // The callback is asked when a level more verbose than INFO is requested. Refusing
            // DEBUG leaves the logger at INFO, and the log names both the applied and the
            // requested level.
            logger.allowVerboseLevels = [] { return false; };
            logger.setLogLevel(debugLevel);
            LOG_DEBUG("debug refused");
            std::cout << "EFFECTIVE=" << logger.getLogLevel().name << std::endl;
            // WARNING is less verbose than INFO, so it takes effect although the callback still
            // refuses.
            logger.setLogLevel(warningLevel);
            LOG_INFO("info below warning");
            LOG_WARNING("warning applied without asking");

            // One callback throws a std::exception, whose text is logged, and the other throws an
            // int, which has no text. Neither may escape setLogLevel, or the child would be ended
            // by a signal and the exited check would fail.
            logger.allowVerboseLevels = []() -> bool { throw std::runtime_error("no way"); };
            logger.setLogLevel(debugLevel);
            logger.allowVerboseLevels = []() -> bool { throw 7; };
            logger.setLogLevel(traceLevel);
        });
    ASSERT_TRUE(result.exited) << result.output;
    const auto& log = result.log;
    EXPECT_NE(log.find("Log level changed to DEBUG"), std::string::npos);
    EXPECT_NE(log.find("DEBUG    "), std::string::npos);
    EXPECT_NE(log.find("debug written"), std::string::npos);
    EXPECT_EQ(log.find("trace not written"), std::string::npos);
    const auto trace = result.findLine("trace written");
    ASSERT_GE(trace, 0);
    EXPECT_EQ(result.logLines()[static_cast<std::size_t>(trace)].substr(0, 9), "TRACE_L1 ");
    EXPECT_NE(log.find("Log level set to INFO (requested DEBUG)"), std::string::npos);
    EXPECT_EQ(log.find("debug refused"), std::string::npos);
    EXPECT_NE(result.output.find("EFFECTIVE=INFO"), std::string::npos);
    EXPECT_EQ(log.find("info below warning"), std::string::npos);
    EXPECT_NE(log.find("warning applied without asking"), std::string::npos);
    EXPECT_NE(log.find("Exception while setting log level to DEBUG: no way. Capping at Info."),
              std::string::npos);
    EXPECT_NE(log.find("Unknown exception while setting log level to TRACE. Capping at Info."),
              std::string::npos);
}

TEST(Logger, DefaultPathUsesTempOrTheSystemTemporaryFolder)
{
    const char* saved = std::getenv("TEMP");
    // The value is copied because the setenv and unsetenv calls below may invalidate the pointer
    // that getenv returned.
    const std::string savedValue = saved != nullptr ? saved : "";

    setenv("TEMP", "/some/where", 1);
    const auto withTemp = selvane::log::defaultLogFilePath();
    // Month, day and time parts may have one or two digits, so the pattern accepts them with or
    // without a leading zero. The folder need not exist, as only the path text is built.
    EXPECT_TRUE(std::regex_match(
        withTemp, std::regex(R"(/some/where/log_\d{4}\d{1,2}\d{1,2}_\d{1,2}\d{1,2}\d{1,2}\.txt)")))
        << withTemp;

    unsetenv("TEMP");
    const auto withoutTemp = selvane::log::defaultLogFilePath();
    const auto tempFolder = std::filesystem::temp_directory_path().string();
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // name depends on the time.
    EXPECT_EQ(withoutTemp.rfind((std::filesystem::path(tempFolder) / "log_").string(), 0), 0u) << withoutTemp;

    // Later tests in this process see the old value again. If TEMP was not set at the start, the
    // unsetenv above has already restored that state.
    if (saved != nullptr)
        setenv("TEMP", savedValue.c_str(), 1);
}
