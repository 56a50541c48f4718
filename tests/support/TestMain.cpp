#include "support/ChildProcess.h"
#include "support/JuceEnvironment.h"

#include "common/log/LoggerSingleton.h"
#include "common/threads/Shutdown.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

/** A test program may run something of its own before the tests (a child process it starts
    again, for instance): the result ends the program, unless it is negative. */
extern "C" int selvaneTestProgramEntry(int argc, char** argv) __attribute__((weak));

int main(int argc, char** argv)
{
    if (selvaneTestProgramEntry != nullptr)
        if (const auto result = selvaneTestProgramEntry(argc, argv); result >= 0)
            return result;

    // A write to a closed socket must report an error, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    // A child's log belongs to its parent, which reads and removes it.
    const auto childLog = selvane::test::childLogPath();
    static const std::string path =
        !childLog.empty() ? childLog : "/tmp/selvane-tests-" + std::to_string(getpid()) + ".log";
    selvane::log::setLogFilePath(path.c_str());

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new selvane::test::JuceEnvironment());
    const auto failed = RUN_ALL_TESTS();
    selvane::stopThreadsThenLogger();

    // ctest starts the program once per test: the logs of passing runs would fill the temporary
    // folder. A failing run keeps its log for a look.
    if (failed == 0 && childLog.empty())
        std::remove(path.c_str());
    return failed;
}
