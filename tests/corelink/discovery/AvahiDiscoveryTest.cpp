// Discovery against the real avahi-daemon, in a private network namespace (see AvahiSandbox).

#include "AvahiSandbox.h"
#include "LogTail.h"

#include "support/Pump.h"

#include "corelink/discovery/AvailableServices.h"
#include "corelink/discovery/ServiceAnnouncer.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace selvane::test;
namespace sd = selvane::ServiceDiscovery;

namespace
{

class AvahiDiscovery : public ::testing::Test
{
protected:
    void startSandbox(bool withAvahi)
    {
        sandbox = std::make_unique<AvahiSandbox>(withAvahi);
        if (sandbox->isReady())
            return;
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

    juce::StreamingSocket listener;
    ASSERT_TRUE(listener.createListener(0, "127.0.0.1"));
    const int port = listener.getBoundPort();
    ASSERT_GT(port, 0);

    sd::AvailableServices discovery;
    auto announcer = std::make_unique<sd::ServiceAnnouncer>(sd::ServiceAnnouncer::Announcement{
        "Selvane Core Sim", static_cast<std::uint16_t>(port), "2.4.1", "Core Sim", "Stage left rack", "3.0"});
    ASSERT_TRUE(pumpUntil([&] { return announcer->isRegistered(); }, std::chrono::seconds(15)))
        << "error " << announcer->getError() << "\n"
        << sandbox->daemonOutput();

    const std::string key = "Selvane Core Sim_selvane._tcp.";
    ASSERT_TRUE(pumpUntil([&] { return discovery.getServices().contains(key); }, std::chrono::seconds(15)))
        << sandbox->daemonOutput();

    const auto info = discovery.getServices().at(key);
    EXPECT_EQ(info.fullName, "Selvane\\032Core\\032Sim._selvane._tcp.local.");
    EXPECT_EQ(info.hostTarget, "selvane-test.local.");
    EXPECT_EQ(info.ipAddresses, std::set<std::string>{"127.0.0.1"});
    EXPECT_EQ(info.port, port);
    EXPECT_EQ(info.version, "2.4.1");
    EXPECT_EQ(info.name, "Core Sim");
    EXPECT_EQ(info.description, "Stage left rack");
    EXPECT_EQ(info.protocolVersion, "3.0");

    // The listed address and port reach the listener.
    juce::StreamingSocket client;
    ASSERT_TRUE(client.connect(juce::String(*info.ipAddresses.begin()), info.port, 2000));
    std::unique_ptr<juce::StreamingSocket> accepted(listener.waitForNextConnection());
    EXPECT_NE(accepted, nullptr);

    announcer.reset();
    EXPECT_TRUE(pumpUntil([&] { return !discovery.getServices().contains(key); }, std::chrono::seconds(15)));
}

TEST_F(AvahiDiscovery, WithoutTheDaemonBrowsingFailsOnceAndTheListStaysEmpty)
{
    startSandbox(false);
    if (IsSkipped() || HasFatalFailure())
        return;

    LogTail log;
    sd::AvailableServices discovery;
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Error browsing for services: -65537"); }));
    EXPECT_TRUE(discovery.getServices().empty());
    EXPECT_EQ(log.count("Error browsing for services"), 1u);
}
