/*
 * Runs the standalone simulator as a child process and judges it from outside, by its output,
 * traffic, log file and exit code. The first test must read the port from the program's output
 * before it can connect, and must end its connection before it waits for the exit. The second
 * starts the program once for each set of bad arguments.
 */
#include "ConnectionTestSupport.h"

#include "support/Pump.h"
#include "support/TempFolder.h"

#include "corelink/metering/MeteringClient.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace selvane::v2::CoreConnection;
using selvane::test::pumpUntil;

// The standalone program runs the same simulator: it prints where it listens, completes a
// handshake, streams meters, sends its OSC status, and with --once exits cleanly when its
// client has gone. (Its DNS-SD announcement is tested with the Avahi sandbox.)
TEST(CoreSimulatorProgram, ServesOneClientAndExits)
{
    selvane::test::TempFolder folder;
    const auto logFile = folder.getChildFile("coresim.log");

    juce::ChildProcess program;
    // With port 0 the number is not known beforehand, so it has to be read back from the output.
    ASSERT_TRUE(
        program.start(juce::StringArray{SELVANE_CORE_SIM_PROGRAM, "--port", "0", "--once", "--no-announce",
                                        "--osc-status", "[1,2]", "--log", logFile.getFullPathName()},
                      juce::ChildProcess::wantStdOut));

    // The first line: "Core simulator listening on 127.0.0.1:PORT".
    juce::String line;
    char byte = 0;
    // Single-byte reads stop right at the newline, so the test never waits for output beyond the
    // first line. If the output ends early, the loop leaves a short line for the checks below.
    while (!line.endsWithChar('\n') && program.readProcessOutput(&byte, 1) == 1)
        line += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(byte)));
    ASSERT_TRUE(line.startsWith("Core simulator listening on 127.0.0.1:")) << line;
    const auto port = line.fromLastOccurrenceOf(":", false, false).trim().getIntValue();
    ASSERT_GT(port, 0);

    {
        // The connection lives only in this block, since the program exits once its client has
        // gone.
        ClientToCoreConnection connection;
        selvane::test::RecordingListener listener;
        selvane::MeteringClient metering;
        connection.addListener(&listener);
        connection.addListener(&metering);
        ASSERT_TRUE(connection.connect("127.0.0.1", port, 5000));
        ASSERT_TRUE(pumpUntil([&] { return connection.getState() == ConnectionState::connected; }));
        // Group 5 gets a lower bound because a stream's count depends on when the pump looks.
        ASSERT_TRUE(
            pumpUntil([&] { return listener.messages(6).size() == 1 && listener.messages(5).size() >= 12; }));
        EXPECT_EQ(selvane::test::text(listener.messages(6)[0].payload), "[1,2]");
        // The moving levels reach the banks.
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                const selvane::MeterBank::ReadAccess levels(
                    metering.getMeterData().getMeterData(selvane::MeterDataType::inputLevels));
                return std::any_of(levels.values().begin(), levels.values().end(),
                                   [](float v) { return v > 0.0f; });
            }));
        // Both listeners are destroyed before the connection, so they are taken off it first.
        connection.removeListener(&metering);
        connection.removeListener(&listener);
    }

    ASSERT_TRUE(program.waitForProcessToFinish(10000));
    EXPECT_EQ(program.getExitCode(), 0u);
    // Read only after the process has ended, so the lines about the disconnect are in it.
    const auto log = logFile.loadFileAsString();
    EXPECT_TRUE(log.contains("Handshake completed successfully with 127.0.0.1")) << log;
    EXPECT_TRUE(log.contains("Client disconnected: 127.0.0.1")) << log;
}

TEST(CoreSimulatorProgram, RefusesBadArguments)
{
    // Port 70000 is above 65535, the highest there is, and a DNS label holds at most 63 bytes, one
    // fewer than this service name.
    for (const auto& arguments :
         {juce::StringArray{"--port", "70000"}, juce::StringArray{"--handshake", "maybe"},
          juce::StringArray{"--port"}, juce::StringArray{"--core-version", "3"},
          juce::StringArray{"--meters", "sometimes"},
          juce::StringArray{"--service-name", juce::String::repeatedString("x", 64)},
          juce::StringArray{"--description", juce::String::repeatedString("x", 244)}})
    {
        juce::StringArray command{SELVANE_CORE_SIM_PROGRAM};
        command.addArray(arguments);
        juce::ChildProcess program;
        ASSERT_TRUE(program.start(command, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut));
        // Reads to the end of the output before waiting for the exit, so the child cannot block on
        // a full pipe.
        const auto output = program.readAllProcessOutput();
        ASSERT_TRUE(program.waitForProcessToFinish(10000));
        EXPECT_EQ(program.getExitCode(), 2u) << arguments.joinIntoString(" ");
        EXPECT_TRUE(output.contains("usage: selvane-core-sim")) << output;
    }
}
