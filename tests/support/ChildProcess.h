#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace selvane::test
{

/** What became of a test body run in a child process. */
struct ChildResult
{
    bool ran = false;    ///< false in the child for a call that is not the one it runs
    bool exited = false; ///< ended by exit; see exitCode
    int exitCode = -1;
    bool signalled = false; ///< ended by a signal; see signal
    int signal = 0;
    bool timedOut = false; ///< killed after the time-out
    std::string log;       ///< the child's log file
    std::string output;    ///< the child's standard output and error
    std::string logPath;

    std::vector<std::string> logLines() const;
    /** Index of the first log line at or after `from` that contains `text`, or -1. */
    int findLine(const std::string& text, int from = 0) const;
};

/** Runs `body` in a fresh copy of this test program, with its own log file and the terminate
    handler installed, and returns how it ended and what it logged. The child runs the same
    test up to the same call and then only the body; a body that returns ends the child with
    exit code 0 after the log is written. Use EXPECT_ (not ASSERT_) before a second call in
    one test, so the child reaches it. */
ChildResult runInChildProcess(const std::function<void()>& body,
                              std::chrono::milliseconds timeout = std::chrono::seconds(60));

/** The log file a child process was given, or empty in the parent. */
std::string childLogPath();

} // namespace selvane::test
