#include "support/ChildProcess.h"
#include "support/JuceEnvironment.h"

#include "common/log/LoggerSingleton.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A write to a closed socket must report an error, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    if (const auto childLog = selvane::test::childLogPath(); !childLog.empty())
        selvane::log::setLogFilePath(childLog.c_str());
    else
    {
        static const std::string path = "/tmp/selvane-tests-" + std::to_string(getpid()) + ".log";
        selvane::log::setLogFilePath(path.c_str());
    }

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new selvane::test::JuceEnvironment());
    return RUN_ALL_TESTS();
}
