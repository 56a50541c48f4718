/*
 * Runs a piece of a test in a separate process and collects its log, output and exit state. The
 * parent starts this same program again, limited to the current test, and passes a key in the
 * environment. The child goes through the test from its beginning until it reaches the call with
 * that key, runs the body there and exits. Meanwhile the parent polls until the child ends or the
 * timeout passes, then reads and removes the two files.
 */
#include "support/ChildProcess.h"

#include "common/log/LoggerSingleton.h"
#include "common/terminate/TerminateHandler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace selvane::test
{
namespace
{

constexpr const char* keyVariable = "SELVANE_CHILD_KEY";
constexpr const char* logVariable = "SELVANE_CHILD_LOG";

std::string currentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

/** The n-th call within the current test, counted the same way in parent and child. */
std::string nextKey()
{
    static std::string lastTest;
    static int counter = 0;
    const auto test = currentTestName();
    // The child runs just one test and starts counting at 1, so the parent's count has to restart
    // with each test: the second call in a test is "Suite.Name#2" in both.
    if (test != lastTest)
    {
        lastTest = test;
        counter = 0;
    }
    return test + "#" + std::to_string(++counter);
}

// A file that can't be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

[[noreturn]] void runAsChild(const std::function<void()>& body)
{
    TerminateHandler::instance().install();
    body();
    log::LoggerSingleton::instance().flush();
    // _exit skips destructors and stdio's own flushing, so log and streams are flushed first. It
    // also keeps the child from running the rest of the test.
    std::fflush(nullptr);
    _exit(0);
}

} // namespace

std::vector<std::string> ChildResult::logLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Gives an index into logLines(), or -1. A negative `from` counts as 0; pass the last hit plus 1
// to search on.
int ChildResult::findLine(const std::string& text, int from) const
{
    const auto lines = logLines();
    for (int i = std::max(0, from); i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].find(text) != std::string::npos)
            return i;
    return -1;
}

std::string childLogPath()
{
    const char* path = std::getenv(logVariable);
    return path != nullptr ? path : "";
}

ChildResult runInChildProcess(const std::function<void()>& body, std::chrono::milliseconds timeout)
{
    // Taken before parent and child part ways, so that both count every call.
    const auto key = nextKey();
    ChildResult result;

    if (const char* childKey = std::getenv(keyVariable); childKey != nullptr)
    {
        if (key == childKey)
            runAsChild(body);
        return result; // another call of the same test: only the parent looks at it
    }

    static std::atomic<int> serial{0};
    const auto stem = "/tmp/selvane-child-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    result.logPath = stem + ".log";
    const auto outputPath = stem + ".out";

    char self[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the size less one provide it.
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
    {
        ADD_FAILURE() << "cannot find this test program";
        return result;
    }

    std::vector<std::string> arguments{self, "--gtest_filter=" + currentTestName(),
                                       "--gtest_catch_exceptions=0"};
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        // Inherited values are dropped, as getenv could otherwise find them before the new ones.
        if (entry.rfind(std::string(keyVariable) + "=", 0) != 0 &&
            entry.rfind(std::string(logVariable) + "=", 0) != 0)
            environment.push_back(entry);
    }
    environment.push_back(std::string(keyVariable) + "=" + key);
    environment.push_back(std::string(logVariable) + "=" + result.logPath);

    // These point into the strings above, which must stay unchanged until posix_spawn returns.
    std::vector<char*> argv, envp;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Follows the open, so stderr shares the file and its write position with stdout.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, self, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
    {
        ADD_FAILURE() << "could not start the child process: " << spawnError;
        return result;
    }

    result.ran = true;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        const auto done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            // Collects the killed child, so that no zombie remains.
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // After a timeout the status would only show the parent's own SIGKILL.
    if (!result.timedOut)
    {
        result.exited = WIFEXITED(status);
        result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
        result.signalled = WIFSIGNALED(status);
        result.signal = result.signalled ? WTERMSIG(status) : 0;
    }
    result.log = readFile(result.logPath);
    result.output = readFile(outputPath);
    std::remove(result.logPath.c_str());
    std::remove(outputPath.c_str());
    return result;
}

} // namespace selvane::test
