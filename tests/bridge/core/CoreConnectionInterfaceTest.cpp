// The Core connection panel: the document for no show, an offline show, a remote show with and
// without its Core, the discovered Cores with their order, addresses and protocol verdicts, and
// renaming the Core's instance.

#include "bridge/core/CoreConnectionInterface.h"
#include "bridge/core/ProtocolVersionText.h"
#include "bridge/kit/Json.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"
#include "corelink/discovery/AvailableServices.h"
#include "corelink/support/NoNetworkDnsSd.h"
#include "corelink/sync/SyncTreeIds.h"
#include "model/vocabulary/Vocabulary.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{

ServiceDiscovery::ServiceInfo core(const std::string& name, const std::string& protocolVersion)
{
    ServiceDiscovery::ServiceInfo info;
    info.fullName = name + "._selvane._tcp.local.";
    info.hostTarget = name + ".local.";
    info.ipAddresses = {"10.0.0.2", "10.0.0.12"};
    info.port = 7000;
    info.version = "2.1.0";
    info.name = name;
    info.description = "Stage left";
    info.protocolVersion = protocolVersion;
    return info;
}

// The bridge is built from the services and the rig's manager, and the harness from the bridge, so
// the declaration order below is also the order the constructors need.
class CoreConnection : public ::testing::Test
{
protected:
    // Asks the bridge for its state afresh at each call, so a test can compare the text before and
    // after a change without refreshing anything.
    juce::String document() const { return web::toJsonText(bridge.getCoreConnectionState()); }

    BridgeRig rig;
    ServiceDiscovery::AvailableServices services{std::make_unique<test::NoNetworkDnsSd>()};
    CoreConnectionInterface bridge{services, rig.manager()};
    BridgeHarness harness{bridge};
};

} // namespace

TEST_F(CoreConnection, DocumentsWithoutARemoteShowAndWithAFailedOne)
{
    // One text serves three states: no show yet, an offline show, and no show again after closing
    // a remote one.
    const juce::String none =
        R"({"connected":false,"connectedService":"none","connectedPort":0,"availableServices":[]})";
    EXPECT_EQ(document(), none);
    rig.openOffline();
    EXPECT_EQ(document(), none);
    rig.openRemoteWithoutCore();
    // A remote show without its Core is told apart from no remote show: the service is empty
    // instead of "none", the port is -1 instead of 0, and the audioSpecs and instanceName fields
    // appear, both empty.
    EXPECT_EQ(document(), R"({"connected":false,"connectedService":"","connectedPort":-1,"audioSpecs":"",)"
                          R"("instanceName":"","availableServices":[]})");
    rig.closeShow();
    EXPECT_EQ(document(), none);
}

TEST_F(CoreConnection, ARemoteShowReportsItsLinkAndTheCoresNames)
{
    // Stops the test if the link fails, because rig.core is dereferenced on the next line.
    ASSERT_TRUE(rig.openRemote());
    const auto port = rig.core->getPort();
    // Parsed and checked field by field because the port is only known at run time, and audioSpecs
    // is checked for presence alone.
    auto state = juce::JSON::parse(document());
    EXPECT_TRUE(static_cast<bool>(state["connected"]));
    EXPECT_EQ(state["connectedService"].toString(), "127.0.0.1");
    EXPECT_EQ(static_cast<int>(state["connectedPort"]), port);
    EXPECT_TRUE(state.hasProperty("audioSpecs"));

    // setInstanceName reaches the Core's MAIN_CONFIG; a name from the Core shows up by itself.
    EXPECT_EQ(harness.call("setInstanceName", R"(["Front of house"])"), CallOutcome::noAnswer());
    // This is the Core's own tree, so the new name has to travel over the link first; the test
    // pumps until it arrives instead of reading it at once.
    auto coreConfig = rig.coreTree(syncTreeIds::mainConfig);
    ASSERT_TRUE(
        pumpUntil([&] { return coreConfig[ids::MAIN_CONFIG::instanceName].toString() == "Front of house"; }));
    // A number is accepted as a name and arrives as its text, "5".
    harness.call("setInstanceName", "[5]");
    ASSERT_TRUE(pumpUntil([&] { return coreConfig[ids::MAIN_CONFIG::instanceName].toString() == "5"; }));

    // The other direction: the change is made in the Core's tree and has to appear in the bridge's
    // document without a call from the page.
    coreConfig.setProperty(ids::MAIN_CONFIG::instanceName, "Renamed by the Core", nullptr);
    ASSERT_TRUE(pumpUntil(
        [&] { return juce::JSON::parse(document())["instanceName"].toString() == "Renamed by the Core"; }));

    // Setting the name it has sends nothing.
    const auto applied = rig.core->getTreeSync()->getNumChangesApplied();
    // Besides the unchanged name, an argument list that is empty or holds two names must send
    // nothing either; only a single argument sets the name.
    harness.call("setInstanceName", R"(["Renamed by the Core"])");
    harness.call("setInstanceName", "[]");
    harness.call("setInstanceName", R"(["a", "b"])");
    // An absent change can't be waited for, so the loop is pumped for a fixed time in which a
    // wrongly sent one could reach the Core and raise the count.
    pumpFor(100ms);
    EXPECT_EQ(rig.core->getTreeSync()->getNumChangesApplied(), applied);
}

TEST_F(CoreConnection, SetInstanceNameWithoutARemoteShowChangesNothing)
{
    rig.openOffline();
    EXPECT_EQ(harness.call("setInstanceName", R"(["x"])"), CallOutcome::noAnswer());
    EXPECT_EQ(document(),
              R"({"connected":false,"connectedService":"none","connectedPort":0,"availableServices":[]})");
}

TEST_F(CoreConnection, DiscoveredCoresAreListedByKeyWithTheirAddressesInTextOrder)
{
    ServiceDiscovery::ServiceMap map;
    // The keys decide the order, not the names. They first differ after "Core", where one has an
    // underscore and the other a 2; the digit has the lower character code, so Core2 is listed
    // first although "Core" is the shorter name.
    map["Core_selvane._tcp."] = core("Core", "3.0");
    map["Core2_selvane._tcp."] = core("Core2", "2.9");
    services.setServices(map);

    EXPECT_EQ(document(),
              R"({"connected":false,"connectedService":"none","connectedPort":0,"availableServices":[)"
              R"({"fullName":"Core2._selvane._tcp.local.","host":"Core2.local.","name":"Core2",)"
              R"("description":"Stage left","version":"2.1.0","protocolVersion":"2.9","compatible":false,)"
              R"("ipAddresses":["10.0.0.12","10.0.0.2"],"port":7000},)"
              R"({"fullName":"Core._selvane._tcp.local.","host":"Core.local.","name":"Core",)"
              R"("description":"Stage left","version":"2.1.0","protocolVersion":"3.0","compatible":true,)"
              R"("ipAddresses":["10.0.0.12","10.0.0.2"],"port":7000}]})");
}

// The part before the first dot has to read as 3, and a number has to follow the dot: "3" and "3."
// fail for lack of one, "3.x" for having a letter there. Leading spaces, a plus sign and trailing
// text as in "3abc.1" or "3.0.1" are tolerated.
TEST(ProtocolVersionText, CompatibilityCaseByCase)
{
    struct Case
    {
        const char* text;
        bool compatible;
    };
    // The two large values mark the number range. 65539 is 65536 + 3, which is 3 when kept in 16
    // bits, so it passes; 4294967299 is 2^32 + 3 and is refused, so it is not reduced in the same
    // way.
    const Case cases[] = {
        {"3.0", true},   {"3.7", true},   {"2.9", false},          {"4.0", false},
        {"3", false},    {"", false},     {"3.", false},           {"x.0", false},
        {"  3.0", true}, {"3.0.1", true}, {"3abc.1", true},        {"65539.0", true},
        {"+3.0", true},  {"-3.0", false}, {"4294967299.0", false}, {"3.x", false},
    };
    // The text is printed in quotes so that a failing empty or space-led case can be recognised.
    for (const auto& c : cases)
        EXPECT_EQ(isCompatibleProtocolVersion(c.text), c.compatible) << '"' << c.text << '"';
}
