// Discovery against the real avahi-daemon, in a private network namespace (see AvahiSandbox).

#include "AvahiSandbox.h"
#include "support/LogSince.h"

#include "support/Pump.h"
#include "support/TempFolder.h"

#include "corelink/connection/ClientToCoreConnection.h"
#include "coresim/CoreSimulator.h"

#include "corelink/discovery/AvailableServices.h"
#include "corelink/discovery/ServiceAnnouncer.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace selvane::test;
namespace sd = selvane::ServiceDiscovery;
using selvane::coresim::CoreSimulator;
using selvane::v2::CoreConnection::ClientToCoreConnection;
using selvane::v2::CoreConnection::ConnectionState;

namespace
{

/** The port from the program's first line, "Core simulator listening on 127.0.0.1:PORT". */
int readListeningPort(juce::ChildProcess& program)
{
    juce::String line;
    char byte = 0;
    // Reading one byte at a time stops right at the newline. A larger read could wait for output
    // that the program does not print while it serves. The loop also ends when the output closes,
    // leaving a partial line for the check below.
    while (!line.endsWithChar('\n') && program.readProcessOutput(&byte, 1) == 1)
        line += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(byte)));
    if (!line.startsWith("Core simulator listening on 127.0.0.1:"))
        return 0;
    // "...127.0.0.1:50001" and its newline give 50001: the text after the last colon, trimmed. A
    // wrong first line gives 0, which the caller rejects as a port.
    return line.fromLastOccurrenceOf(":", false, false).trim().getIntValue();
}

// Each test calls startSandbox() first and creates its discovery object afterwards, as a local.
// That local is destroyed when the test body ends, while the fixture still holds the sandbox.
class AvahiDiscovery : public ::testing::Test
{
protected:
    void startSandbox(bool withAvahi)
    {
        sandbox = std::make_unique<AvahiSandbox>(withAvahi);
        if (sandbox->isReady())
            return;
        // FAIL and GTEST_SKIP return from this helper, not from the test that called it. That is
        // why the tests check IsSkipped() and HasFatalFailure() straight after the call.
        if (AvahiSandbox::isRequired())
            FAIL() << "The Avahi sandbox must run here but did not start: " << sandbox->getProblem();
        GTEST_SKIP() << "Avahi sandbox not available: " << sandbox->getProblem();
    }

    // Declared first so that it goes last: discovery and announcer end before the daemons do.
    std::unique_ptr<AvahiSandbox> sandbox;
};

} // namespace

TEST_F(AvahiDiscovery, ListsTheSimulatorsServiceWithItsAddressPortAndTxtValuesUntilItStops)
{
    startSandbox(true);
    if (IsSkipped() || HasFatalFailure())
        return;

    // Must come after startSandbox(), which sets the bus address that the D-Bus library reads once
    // per process. It also starts before the service is announced, so the list has to pick up a
    // service that appears later.
    sd::AvailableServices discovery;
    CoreSimulator::Settings settings;
    settings.announcement.enabled = true;
    settings.announcement.serviceName = "Selvane Core Sim";
    settings.announcement.version = "2.4.1";
    settings.announcement.name = "Core Sim";
    settings.announcement.description = "Stage left rack";
    CoreSimulator simulator(settings);
    ASSERT_TRUE(simulator.start());
    ASSERT_TRUE(pumpUntil([&] { return simulator.isAnnounced(); }, std::chrono::seconds(15)))
        << "error " << simulator.getAnnouncer()->getError() << "\n"
        << sandbox->daemonOutput();

    // The key is the service name followed directly by the type, with no dot between them and no
    // domain. The full name below has both.
    const std::string key = "Selvane Core Sim_selvane._tcp.";
    ASSERT_TRUE(pumpUntil([&] { return discovery.getServices().contains(key); }, std::chrono::seconds(15)))
        << sandbox->daemonOutput();

    const auto info = discovery.getServices().at(key);
    // DNS-SD escapes a space in a full name as a backslash and its decimal code, 032. The key
    // keeps the plain spaces.
    EXPECT_EQ(info.fullName, "Selvane\\032Core\\032Sim._selvane._tcp.local.");
    // The host name comes from the host-name entry in the sandbox's avahi-daemon.conf, not from
    // the machine running the test.
    EXPECT_EQ(info.hostTarget, "selvane-test.local.");
    EXPECT_EQ(info.ipAddresses, std::set<std::string>{"127.0.0.1"});
    EXPECT_EQ(info.port, simulator.getPort());
    EXPECT_EQ(info.version, "2.4.1");
    EXPECT_EQ(info.name, "Core Sim");
    EXPECT_EQ(info.description, "Stage left rack");
    // The settings above give no protocol version, so this value comes from the simulator itself.
    EXPECT_EQ(info.protocolVersion, "3.0");

    // The listed address and port lead to the simulator, which completes the handshake.
    ClientToCoreConnection connection;
    ASSERT_TRUE(connection.connect(juce::String(*info.ipAddresses.begin()), info.port, 5000));
    EXPECT_TRUE(pumpUntil([&] { return connection.getState() == ConnectionState::connected; }));

    // Discovery keeps running here, so the entry has to go because the service was withdrawn.
    simulator.stop();
    EXPECT_TRUE(pumpUntil([&] { return !discovery.getServices().contains(key); }, std::chrono::seconds(15)));
}

TEST_F(AvahiDiscovery, TheSimulatorProgramAnnouncesItselfByDefaultUntilItEnds)
{
    startSandbox(true);
    if (IsSkipped() || HasFatalFailure())
        return;

    sd::AvailableServices discovery;
    selvane::test::TempFolder folder;
    juce::ChildProcess program;
    // The daemon's bus address reaches the program through the environment the sandbox set.
    ASSERT_TRUE(program.start(juce::StringArray{SELVANE_CORE_SIM_PROGRAM, "--once", "--meters", "off",
                                                "--service-name", "Core Sim Program", "--log",
                                                folder.getChildFile("coresim.log").getFullPathName()},
                              juce::ChildProcess::wantStdOut));
    // Waits for the program's first line, so the port is known before the list is checked against
    // it.
    const auto port = readListeningPort(program);
    ASSERT_GT(port, 0);

    const std::string key = "Core Sim Program_selvane._tcp.";
    ASSERT_TRUE(pumpUntil([&] { return discovery.getServices().contains(key); }, std::chrono::seconds(15)))
        << sandbox->daemonOutput();
    const auto info = discovery.getServices().at(key);
    EXPECT_EQ(info.port, port);
    EXPECT_EQ(info.ipAddresses, std::set<std::string>{"127.0.0.1"});
    // The command line sets the service name but no name, description or version, so these are the
    // program's defaults.
    EXPECT_EQ(info.name, "Core Simulator");
    EXPECT_EQ(info.description, "Selvane Core simulator");
    EXPECT_EQ(info.version, "1.0.0");
    EXPECT_EQ(info.protocolVersion, "3.0");

    // One client comes and goes; with --once the program then ends and its service goes.
    {
        // The connection lives in its own block because its destruction is what ends the client.
        // If it lived on, the program would still have its client and the wait below would run
        // out.
        ClientToCoreConnection connection;
        ASSERT_TRUE(connection.connect("127.0.0.1", port, 5000));
        ASSERT_TRUE(pumpUntil([&] { return connection.getState() == ConnectionState::connected; }));
    }
    ASSERT_TRUE(program.waitForProcessToFinish(10000));
    EXPECT_TRUE(pumpUntil([&] { return !discovery.getServices().contains(key); }, std::chrono::seconds(15)));
}

TEST_F(AvahiDiscovery, WithoutTheDaemonBrowsingFailsOnceAndTheListStaysEmpty)
{
    // Starts the private bus without avahi-daemon, so the bus can be reached but nobody on it
    // answers a browse.
    startSandbox(false);
    if (IsSkipped() || HasFatalFailure())
        return;

    // Created before discovery so that an error logged at once by the discovery thread is not
    // missed.
    LogSince log;
    sd::AvailableServices discovery;
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Error browsing for services: -65537"); }));
    EXPECT_TRUE(discovery.getServices().empty());
    // The wait above ends at the first error; the count shows that it was not logged twice by
    // then.
    EXPECT_EQ(log.count("Error browsing for services"), 1);
}
