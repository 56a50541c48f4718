#include "ConnectionTestSupport.h"

#include "support/Pump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace selvane::v2::CoreConnection;
using selvane::test::pumpUntil;

// The standalone program runs the same simulator: it prints where it listens, completes a
// handshake, and with --once exits cleanly when its client has gone.
TEST(CoreSimulatorProgram, ServesOneClientAndExits)
{
    selvane::test::TempFolder folder;
    const auto logFile = folder.getChildFile("coresim.log");

    juce::ChildProcess program;
    ASSERT_TRUE(program.start(juce::StringArray{SELVANE_CORE_SIM_PROGRAM, "--port", "0", "--once", "--log",
                                                logFile.getFullPathName()},
                              juce::ChildProcess::wantStdOut));

    // The first line: "Core simulator listening on 127.0.0.1:PORT".
    juce::String line;
    char byte = 0;
    while (!line.endsWithChar('\n') && program.readProcessOutput(&byte, 1) == 1)
        line += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(byte)));
    ASSERT_TRUE(line.startsWith("Core simulator listening on 127.0.0.1:")) << line;
    const auto port = line.fromLastOccurrenceOf(":", false, false).trim().getIntValue();
    ASSERT_GT(port, 0);

    {
        ClientToCoreConnection connection;
        ASSERT_TRUE(connection.connect("127.0.0.1", port, 5000));
        ASSERT_TRUE(pumpUntil([&] { return connection.getState() == ConnectionState::connected; }));
    }

    ASSERT_TRUE(program.waitForProcessToFinish(10000));
    EXPECT_EQ(program.getExitCode(), 0u);
    const auto log = logFile.loadFileAsString();
    EXPECT_TRUE(log.contains("Handshake completed successfully with 127.0.0.1")) << log;
    EXPECT_TRUE(log.contains("Client disconnected: 127.0.0.1")) << log;
}

TEST(CoreSimulatorProgram, RefusesBadArguments)
{
    for (const auto& arguments :
         {juce::StringArray{"--port", "70000"}, juce::StringArray{"--handshake", "maybe"},
          juce::StringArray{"--port"}, juce::StringArray{"--core-version", "3"}})
    {
        juce::StringArray command{SELVANE_CORE_SIM_PROGRAM};
        command.addArray(arguments);
        juce::ChildProcess program;
        ASSERT_TRUE(program.start(command, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut));
        const auto output = program.readAllProcessOutput();
        ASSERT_TRUE(program.waitForProcessToFinish(10000));
        EXPECT_EQ(program.getExitCode(), 2u) << arguments.joinIntoString(" ");
        EXPECT_TRUE(output.contains("usage: selvane-core-sim")) << output;
    }
}
