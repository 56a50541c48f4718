/*
 * Tests the discovery list and the announcer against a simulated DNS-SD network, without a daemon.
 * A test fills a FakeNetwork with services, addresses or errors, then calls start(), which gives
 * the discovery object a FakeDnsSd on that same network. Discovery works on its own thread, so the
 * tests pump until the list, the log or the network's counters show the awaited state. Test and
 * discovery meet in the shared network, which can be changed while discovery runs to imitate cores
 * that come and go.
 */
#include "FakeDnsSd.h"
#include "support/LogSince.h"

#include "support/Pump.h"

#include "corelink/discovery/AvailableServices.h"
#include "corelink/discovery/ServiceAnnouncer.h"
#include "corelink/discovery/TxtRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace selvane::test;
using sd::ServiceInfo;
using sd::ServiceMap;

namespace
{

// Announcing the result is not enough to get it listed: its host also needs an address, set
// separately on the network under the same host name.
FakeService core(const std::string& name, const std::string& host, std::uint16_t port,
                 const std::vector<std::pair<std::string, std::string>>& txt)
{
    FakeService service;
    service.serviceName = name;
    service.hostTarget = host;
    service.port = port;
    service.txtRecord = sd::makeTxtRecord(txt);
    return service;
}

// Holds the four TXT keys that discovery reads. Tests that need a missing or damaged value build
// their own record instead.
const std::vector<std::pair<std::string, std::string>> fullTxt{
    {"version", "2.4.1"}, {"description", "Stage left"}, {"name", "Main Core"}, {"protocolVersion", "3.0"}};

class DiscoveryWithFake : public ::testing::Test
{
protected:
    // Call it after the network has been prepared when the first pass matters, because browsing
    // begins without further prompting. The fake is bound to the network held at this moment;
    // replacing the member later does not move a running discovery.
    void start(const sd::PassTimings& timings = {})
    {
        discovery = std::make_unique<sd::AvailableServices>(std::make_unique<FakeDnsSd>(network), timings);
    }

    bool isListed(const std::string& key) const { return discovery->getServices().contains(key); }

    // Declared before the discovery object, so that object and its thread are gone before the
    // fixture lets go of the network.
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    std::unique_ptr<sd::AvailableServices> discovery;
};

} // namespace

TEST_F(DiscoveryWithFake, ListsEveryAnnouncedCoreWithAddressesPortAndTxtValues)
{
    // Port 50123 reads differently in the other byte order; Core B's TXT record has no description.
    network->announce(core("Core A", "core-a.local.", 50123, fullTxt));
    network->setHostAddresses("core-a.local.", {"10.0.0.2", "10.0.0.12"});
    network->announce(core("Core B", "core-b.local.", 7000,
                           {{"version", "1.0.0"}, {"name", "Backup"}, {"protocolVersion", "2.1"}}));
    network->setHostAddresses("core-b.local.", {"192.168.1.30"});
    network->addRemovalReply("Core Gone"); // a removal is not a service
    start();

    ASSERT_TRUE(pumpUntil([&] { return discovery->getServices().size() == 2; }));
    const auto services = discovery->getServices();

    ServiceInfo a;
    a.fullName = "Core A._selvane._tcp.local.";
    a.hostTarget = "core-a.local.";
    a.ipAddresses = {"10.0.0.12", "10.0.0.2"};
    // 50123 is 0xC3CB; with its two bytes swapped it would be listed as 52163.
    a.port = 50123;
    a.version = "2.4.1";
    a.name = "Main Core";
    a.description = "Stage left";
    a.protocolVersion = "3.0";

    // The description is left empty, which is what a key missing from the TXT record must give.
    ServiceInfo b;
    b.fullName = "Core B._selvane._tcp.local.";
    b.hostTarget = "core-b.local.";
    b.ipAddresses = {"192.168.1.30"};
    b.port = 7000;
    b.version = "1.0.0";
    b.name = "Backup";
    b.protocolVersion = "2.1";

    // Comparing the whole map also shows that the removal reply for "Core Gone" added no entry.
    EXPECT_EQ(services, (ServiceMap{{"Core A_selvane._tcp.", a}, {"Core B_selvane._tcp.", b}}));
}

TEST_F(DiscoveryWithFake, ACoreThatStopsAnnouncingLeavesTheListAndComesBack)
{
    network->announce(core("Core A", "core-a.local.", 9000, fullTxt));
    network->announce(core("Core B", "core-b.local.", 9001, fullTxt));
    network->setHostAddresses("core-a.local.", {"10.0.0.1"});
    network->setHostAddresses("core-b.local.", {"10.0.0.2"});
    start();
    ASSERT_TRUE(pumpUntil([&] { return discovery->getServices().size() == 2; }));
    // Kept for two checks: that the copy stays as it was while the list shrinks, and that the list
    // is the same again once Core A is back.
    const auto before = discovery->getServices();

    network->withdraw("Core A");
    ASSERT_TRUE(pumpUntil([&] { return !isListed("Core A_selvane._tcp."); }));
    EXPECT_TRUE(isListed("Core B_selvane._tcp."));
    EXPECT_EQ(before.size(), 2u) << "a copy taken earlier does not change with the list";

    network->announce(core("Core A", "core-a.local.", 9000, fullTxt));
    ASSERT_TRUE(pumpUntil([&] { return isListed("Core A_selvane._tcp."); }));
    EXPECT_EQ(discovery->getServices(), before);
}

TEST_F(DiscoveryWithFake, ServicesWithoutAnIpv4AddressOrWithFailedRepliesAreNotListed)
{
    // The change is applied to the service before it is announced. An empty "logged" text means
    // that no message is checked for that case.
    struct Case
    {
        std::string name;
        std::vector<sd::RecordReply> records; // of the service's host
        std::function<void(FakeService&)> change;
        std::string logged;
    };

    // The data bytes are all 1, so four of them would read as 1.1.1.1. "Removed Address" is thus
    // well formed and kept out by its missing add flag alone.
    auto record = [](std::uint16_t type, std::size_t size, std::uint32_t flags = sd::addFlag)
    {
        sd::RecordReply reply;
        reply.flags = flags;
        reply.recordType = type;
        reply.data.assign(size, 1);
        return reply;
    };
    auto errorRecord = []
    {
        sd::RecordReply reply;
        reply.error = -65549;
        return reply;
    };

    // The cases that break the browse or resolve step, or the service name, still have a usable
    // address. That way the fault named in the case is what keeps them off the list, not a lack of
    // addresses.
    const std::vector<Case> cases{
        {"No Address", {}, nullptr, "Address query timeout or error: 0"},
        {"IPv6 Only", {record(28, 16)}, nullptr, "Refused an address record of type 28 with 16 bytes"},
        {"Short Record",
         {record(sd::recordTypeA, 3)},
         nullptr,
         "Refused an address record of type 1 with 3 bytes"},
        {"Removed Address", {record(sd::recordTypeA, 4, 0)}, nullptr, ""},
        {"Query Error", {errorRecord()}, nullptr, "Error querying IP address: -65549"},
        {"Browse Error",
         {addressRecord("10.1.1.1")},
         [](FakeService& s) { s.browseError = -65540; },
         "Error discovering service: -65540"},
        {"Resolve Error",
         {addressRecord("10.1.1.2")},
         [](FakeService& s) { s.resolveError = -65541; },
         "Error resolving service: -65541"},
        {"Never Resolves",
         {addressRecord("10.1.1.3")},
         [](FakeService& s) { s.resolves = false; },
         "Service did not resolve in time: Never Resolves_selvane._tcp."},
        {"No Host",
         {addressRecord("10.1.1.4")},
         [](FakeService& s) { s.hostTarget.clear(); },
         "Refused the resolve reply of No Host_selvane._tcp."},
        {"Bad \xFF Name",
         {addressRecord("10.1.1.5")},
         nullptr,
         "Refused a browse reply with an unusable service name"},
    };

    LogSince log;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // A host of its own for each case, such as host3.local., keeps the records of one case
        // from giving another an address.
        const auto host = "host" + std::to_string(i) + ".local.";
        auto service = core(cases[i].name, host, static_cast<std::uint16_t>(8000 + i), fullTxt);
        // A case with nullptr holds an empty function, and calling that would throw.
        if (cases[i].change)
            cases[i].change(service);
        network->announce(service);
        network->setHostRecords(host, cases[i].records);
    }
    network->announce(core("Good", "good.local.", 9000, fullTxt));
    network->setHostAddresses("good.local.", {"10.9.9.9"});
    start();

    // The list is published whole after a pass, so once "Good" is listed every case has been tried.
    ASSERT_TRUE(pumpUntil([&] { return isListed("Good_selvane._tcp."); }, std::chrono::seconds(10)));
    const auto services = discovery->getServices();
    // The size alone proves that no other service got in; the loop below names the case that did
    // if this fails.
    EXPECT_EQ(services.size(), 1u);
    for (const auto& c : cases)
    {
        EXPECT_FALSE(services.contains(c.name + "_selvane._tcp.")) << c.name;
        if (!c.logged.empty())
        {
            EXPECT_TRUE(log.contains(c.logged)) << c.name << " should log: " << c.logged;
        }
    }
}

TEST_F(DiscoveryWithFake, ChecksTxtValuesFromTheNetworkBeforeListingThem)
{
    // version is fine; name is not UTF-8, description holds a control character, and the last
    // item claims more bytes than the record has.
    auto service = core("Odd Core", "odd.local.", 9000, {});
    // makeTxtRecord() packs the bad values as they are, so the checks have to happen on the
    // reading side.
    service.txtRecord =
        sd::makeTxtRecord({{"version", "1.2"}, {"name", "Bad\xC0\xAF"}, {"description", "a\x1b[2Jb"}});
    // This is the length byte of one more item: it claims 200 bytes, but the single 'p' is all
    // that follows.
    service.txtRecord.push_back(200);
    service.txtRecord.push_back('p');
    network->announce(service);
    network->setHostAddresses("odd.local.", {"10.0.0.5"});

    LogSince log;
    start();
    ASSERT_TRUE(pumpUntil([&] { return isListed("Odd Core_selvane._tcp."); }));
    const auto info = discovery->getServices().at("Odd Core_selvane._tcp.");
    // A bad value costs that value and not the service: "version" is kept, while the refused
    // values and the missing protocol version come out empty.
    EXPECT_EQ(info.version, "1.2");
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(info.description, "");
    EXPECT_EQ(info.protocolVersion, "");
    EXPECT_TRUE(log.contains("Refused the TXT value of \"name\""));
    EXPECT_TRUE(log.contains("Refused the TXT value of \"description\""));
    EXPECT_TRUE(log.contains("Refused the rest of a TXT record"));
}

TEST_F(DiscoveryWithFake, AFailedBrowseEndsDiscoveryWithOneErrorAndAnEmptyList)
{
    // Set before start(), since the first browse follows at once and must meet the error.
    network->failBrowse(sd::unknownError);
    network->announce(core("Core A", "core-a.local.", 9000, fullTxt));
    network->setHostAddresses("core-a.local.", {"10.0.0.1"});

    LogSince log;
    start();
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Error browsing for services: -65537"); }));

    // No second attempt follows, even once browsing would work.
    network->failBrowse(sd::noError);
    // The condition is expected to stay false, so this pumps for the whole 1.5 seconds. Browsing
    // would work by now, so a retry would show up in the counter.
    EXPECT_FALSE(pumpUntil([&] { return network->browseCalls() > 1; }, std::chrono::milliseconds(1500)));
    EXPECT_TRUE(discovery->getServices().empty());
    EXPECT_EQ(log.count("Error browsing for services"), 1);
}

TEST_F(DiscoveryWithFake, TakesAtMostTheCappedNumberOfServicesInOnePass)
{
    // Five more than the cap of 128: 133 services, "Core 1000" to "Core 1132". They share one
    // host, so a single address serves them all.
    for (int i = 0; i < static_cast<int>(sd::maxServicesPerPass) + 5; ++i)
        network->announce(core("Core " + std::to_string(1000 + i), "many.local.", 9000, fullTxt));
    network->setHostAddresses("many.local.", {"10.0.0.1"});

    LogSince log;
    start();
    ASSERT_TRUE(pumpUntil([&] { return !discovery->getServices().empty(); }, std::chrono::seconds(10)));
    // The list is published whole after a pass, so the first one that is not empty already has its
    // final size; no further waiting is needed.
    EXPECT_EQ(discovery->getServices().size(), sd::maxServicesPerPass);
    EXPECT_TRUE(log.contains("More than 128 services announced"));
}

TEST_F(DiscoveryWithFake, StopsWithinItsTimeOutWhereverTheThreadIsWaiting)
{
    // Waits far longer than the stop time-out: only honouring the stop request ends them in time.
    sd::PassTimings slow;
    // Both waits get this length because the situations below stop discovery in a different one
    // each time.
    slow.resolveTimeout = std::chrono::minutes(10);
    slow.addressWindow = std::chrono::minutes(10);

    struct Situation
    {
        std::string what;
        std::function<void(FakeNetwork&)> prepare;
        std::function<bool(const FakeNetwork&)> reached;
    };
    // Each situation is recognised from the network's counters. Browsed with nothing open means
    // the pause, an open resolve means waiting for its reply, and a started resolve that is no
    // longer open beside another open operation means the address query.
    const std::vector<Situation> situations{
        {"pause between passes", [](FakeNetwork&) {},
         [](const FakeNetwork& n) { return n.browseCalls() >= 1 && n.openOperations() == 0; }},
        {"resolve that never answers",
         [](FakeNetwork& n)
         {
             auto silent = core("Silent", "silent.local.", 9000, fullTxt);
             silent.resolves = false;
             n.announce(silent);
         },
         [](const FakeNetwork& n) { return n.openResolves() > 0; }},
        {"address that never arrives",
         [](FakeNetwork& n) { n.announce(core("No Address", "none.local.", 9000, fullTxt)); },
         [](const FakeNetwork& n)
         { return n.resolvesStarted() > 0 && n.openResolves() == 0 && n.openOperations() > 0; }},
    };

    for (const auto& situation : situations)
    {
        SCOPED_TRACE(situation.what);
        // A fresh network starts its counters anew; with the old one, "reached" could be true from
        // the previous situation.
        network = std::make_shared<FakeNetwork>();
        situation.prepare(*network);
        LogSince log;
        start(slow);
        // Without this wait the stop could arrive before the thread has got to the place under
        // test.
        ASSERT_TRUE(pumpUntil([&] { return situation.reached(*network); }));

        // Destroying the object is what asks the thread to stop. The log then shows whether it
        // ended in time, and the open operations whether it closed what it had begun.
        discovery.reset();
        EXPECT_FALSE(log.contains("ServiceDiscoveryThread did not stop"));
        EXPECT_EQ(network->openOperations(), 0);
    }
}

TEST_F(DiscoveryWithFake, ReadersGetWholeCopiesWhileTheListIsReplaced)
{
    network->failBrowse(sd::unknownError); // the discovery thread ends at once: only this test writes
    start();
    // Once the failed browse has been made, the discovery thread publishes no services of its own
    // that could be mistaken for a torn copy.
    ASSERT_TRUE(pumpUntil([&] { return network->browseCalls() == 1; }));

    // The two maps have no key in common and different ports, so a mixture of them would equal
    // neither.
    ServiceMap first, second;
    for (int i = 0; i < 40; ++i)
    {
        ServiceInfo info;
        info.fullName = "Core " + std::to_string(i) + "._selvane._tcp.local.";
        info.ipAddresses = {"10.0.0." + std::to_string(i)};
        info.port = i;
        first["Core " + std::to_string(i) + "_selvane._tcp."] = info;
        // The same entry is reused with another port: entry 7 has port 7 in the first map and 1007
        // in the second.
        info.port = 1000 + i;
        second["Other " + std::to_string(i) + "_selvane._tcp."] = info;
    }

    // A fixed number of turns on each side, each turn yielding: a writer looping until the reader
    // is done could keep the lock to itself for minutes on a loaded machine.
    constexpr int turns = 1000;
    std::thread writer(
        [&]
        {
            for (int i = 0; i < turns; ++i)
            {
                discovery->setServices(first);
                std::this_thread::yield();
                discovery->setServices(second);
                std::this_thread::yield();
            }
        });

    // Counted here and checked once after the join, so a broken lock gives one failure instead of
    // thousands.
    int torn = 0;
    // Twice the turns, because the writer replaces the list twice in each of its own: 2000 reads
    // against 2000 writes.
    for (int i = 0; i < 2 * turns; ++i)
    {
        const auto copy = discovery->getServices();
        // An empty copy is allowed, as the reader may be ahead of the writer's first call.
        if (copy != first && copy != second && !copy.empty())
            ++torn;
        std::this_thread::yield();
    }
    // The writer uses this function's locals by reference, so it must end before they go.
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(DiscoveryWithFake, AnAnnouncedServiceIsDiscoveredWithItsTxtValuesUntilItIsWithdrawn)
{
    // The announcement below names no host. The fake network puts registered services on this one,
    // so the address has to be set here.
    network->setHostAddresses("fakehost.local.", {"192.168.5.5"});
    start();

    // The announcer gets a FakeDnsSd of its own on the same network. The two sides share nothing
    // else, so what is discovered must have passed through the registration and its TXT record.
    auto announcer = std::make_unique<sd::ServiceAnnouncer>(
        sd::ServiceAnnouncer::Announcement{"Core Sim", 50001, "2.4.1", "Main Core", "Stage left", "3.0"},
        std::make_unique<FakeDnsSd>(network));
    ASSERT_TRUE(pumpUntil([&] { return announcer->isRegistered(); }));
    // DNS-SD may register a service under another name when the wanted one is taken. Nothing
    // clashes here, so the name must come back unchanged.
    EXPECT_EQ(announcer->getRegisteredName(), "Core Sim");

    ASSERT_TRUE(pumpUntil([&] { return isListed("Core Sim_selvane._tcp."); }));
    const auto info = discovery->getServices().at("Core Sim_selvane._tcp.");
    EXPECT_EQ(info.port, 50001);
    EXPECT_EQ(info.ipAddresses, std::set<std::string>{"192.168.5.5"});
    EXPECT_EQ(info.version, "2.4.1");
    EXPECT_EQ(info.name, "Main Core");
    EXPECT_EQ(info.description, "Stage left");
    EXPECT_EQ(info.protocolVersion, "3.0");

    // Destroying the announcer withdraws the service; discovery runs on and has to notice by
    // itself.
    announcer.reset();
    EXPECT_TRUE(pumpUntil([&] { return !isListed("Core Sim_selvane._tcp."); }));
}
