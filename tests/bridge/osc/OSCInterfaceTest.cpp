// The OSC settings bridge: "osc.json" with and without a show, the page's edits of the main input,
// custom modules and translations, refused arguments, live monitoring of a module over real UDP
// in an offline show, and the Core requests of a remote show.

#include "bridge/osc/OSCInterface.h"
#include "bridge/kit/Json.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"
#include "bridge/support/RecordingEventSink.h"
#include "corelink/sync/SyncTreeIds.h"
#include "coresim/RequestHandler.h"
#include "model/vocabulary/Vocabulary.h"
#include "osc/module/OSCModule.h"
#include "osc/support/OscWire.h"
#include "show/local/LocalShow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace
{

// Drives the OSC bridge through its registered functions with JSON argument text, then compares
// the whole state document, the show's own model or the recorded events. One fixture joins rig,
// event sink, bridge and call harness. A second one builds on it with a custom module on a free
// UDP port, to which it sends real datagrams. The remote tests set up the same parts by hand and
// read the requests that a simulated Core has stored. What passes through sockets or the Core
// arrives later, so those tests pump until a condition holds, or for a fixed time where nothing
// may arrive.
const juce::String defaultDocument = R"({"main":{"enabled":true,"port":9999},"customModules":[]})";

// Adds the quotes but escapes nothing, so it suits ids made of hex digits. Text that holds a quote
// or a backslash has to be written already escaped, as the "Desk" name below is.
juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}

// The length test also turns away the empty string, which containsOnly() alone would accept.
// Dashes and capital letters fail as well.
bool isUuidText(const juce::String& text)
{
    return text.length() == 32 && text.containsOnly("0123456789abcdef");
}

// The text of a module nobody has edited yet: enabled, port -1, no translators. Documents are
// compared as whole strings, so the order of the keys and the lack of spaces matter here.
juce::String defaultModule(const juce::String& id)
{
    return R"({"id":")" + id +
           R"(","enabled":true,"name":"Custom OSC","port":-1,"selvaneInterface":false,"translators":[]})";
}

class OSCBridge : public ::testing::Test
{
protected:
    // Asks the bridge anew on each call, so a text kept from before an edit can be compared with
    // one taken after it.
    juce::String document() const { return web::toJsonText(bridge->getOscState()); }

    /** The id the call answered with; empty (and a failed expectation) when it did not. */
    juce::String answeredId(const CallOutcome& outcome) const
    {
        // EXPECT does not end the function, so the value's text is returned even when the call was
        // not answered, and the test goes on with it.
        EXPECT_EQ(outcome.kind, CallOutcome::Kind::answered);
        return outcome.value.toString();
    }

    juce::String addModule() const { return answeredId(calls->call("addCustomOSCModule")); }

    // The cast to a reference throws std::bad_cast when the open show is not a LocalShow, so call
    // this only after openOffline().
    LocalShow& local() { return dynamic_cast<LocalShow&>(rig.show()); }

    std::vector<juce::String> oscData() const
    {
        std::vector<juce::String> texts;
        for (const auto& payload : sink.payloadsOf(OSCInterface::oscDataEvent))
            texts.push_back(payload.toString());
        return texts;
    }

    // Order matters: the bridge is built from the sink and the rig's manager, and the harness from
    // the bridge. Members are destroyed in reverse, so each goes before what it was built from.
    // Bridge and harness are held by pointer so that a test can end them early.
    BridgeRig rig;
    RecordingEventSink sink;
    std::unique_ptr<OSCInterface> bridge = std::make_unique<OSCInterface>(sink, rig.manager());
    std::unique_ptr<BridgeHarness> calls = std::make_unique<BridgeHarness>(*bridge);
};

TEST_F(OSCBridge, RegistersItsSeventeenFunctionsInOrder)
{
    // StringArray compares position by position, so a function that is added, dropped or moved
    // fails here. Other tests walk through this same list of names.
    EXPECT_EQ(calls->names(),
              juce::StringArray(
                  {"oscSubscribe", "oscUnsubscribe", "oscUnsubscribeAll", "setMainOSCPort",
                   "setMainOSCEnabled", "addCustomOSCModule", "removeCustomOSCModule", "setCustomOSCPort",
                   "setCustomOSCName", "setCustomOSCEnabled", "setCustomOSCSelvaneInterface",
                   "addCustomOSCModuleTranslation", "addCustomOSCModuleTranslationWithSource",
                   "removeCustomOSCModuleTranslation", "setCustomOSCModuleTranslationSource",
                   "setCustomOSCModuleTranslationTranslation", "setCustomOSCModuleTranslationProperties"}));
}

TEST_F(OSCBridge, WithoutAShowEditsADetachedTreeThatTheNextShowReplaces)
{
    EXPECT_EQ(document(), defaultDocument);
    EXPECT_EQ(calls->call("oscUnsubscribeAll"), CallOutcome::noAnswer());

    // A port may come as text: "8000" is stored as the number 8000, as the document below shows
    // without quotes.
    EXPECT_EQ(calls->call("setMainOSCPort", R"(["8000"])"), CallOutcome::noAnswer());
    EXPECT_EQ(calls->call("setMainOSCEnabled", "[false]"), CallOutcome::noAnswer());
    EXPECT_EQ(document(), R"({"main":{"enabled":false,"port":8000},"customModules":[]})");

    // The show brings its own settings: the 8000 and false written before are not carried into it,
    // and the document is back at 9999 and true.
    rig.openOffline();
    EXPECT_EQ(document(), defaultDocument);
    EXPECT_EQ(calls->call("setMainOSCPort", "[9100]"), CallOutcome::noAnswer());
    // Read from the show's model and not from the bridge, which proves that the edit landed in the
    // show itself.
    EXPECT_EQ(local().getOscReader().getMainOsc().getPort(), 9100);

    // After the show closes the page sees the defaults again.
    rig.closeShow();
    EXPECT_EQ(document(), defaultDocument);
}

TEST_F(OSCBridge, ModulesAndTranslationsAreAddedChangedAndRemoved)
{
    rig.openOffline();
    const auto first = addModule();
    const auto second = addModule();
    EXPECT_TRUE(isUuidText(first)) << first;
    EXPECT_TRUE(isUuidText(second)) << second;
    EXPECT_NE(first, second);
    // Modules are listed in the order in which they were added, each with its default values.
    EXPECT_EQ(document(), R"({"main":{"enabled":true,"port":9999},"customModules":[)" + defaultModule(first) +
                              "," + defaultModule(second) + "]}");

    const auto m = quoted(first);
    EXPECT_EQ(calls->call("setCustomOSCPort", "[" + m + ", 9200]"), CallOutcome::noAnswer());
    // The raw string holds JSON escapes, so the stored name is Desk "A" with plain quotes. The
    // document escapes them again when it is written.
    EXPECT_EQ(calls->call("setCustomOSCName", "[" + m + R"(, "Desk \"A\""])"), CallOutcome::noAnswer());
    EXPECT_EQ(calls->call("setCustomOSCEnabled", "[" + m + ", false]"), CallOutcome::noAnswer());
    EXPECT_EQ(calls->call("setCustomOSCSelvaneInterface", "[" + m + ", true]"), CallOutcome::noAnswer());

    // A translation added without a source starts with an empty source, "-" as its translation and
    // empty properties. Only the second one is edited below, so the first must still show these
    // values in the document.
    const auto plain = answeredId(calls->call("addCustomOSCModuleTranslation", "[" + m + "]"));
    const auto withSource =
        answeredId(calls->call("addCustomOSCModuleTranslationWithSource", "[" + m + R"(, "/fader/1"])"));
    EXPECT_TRUE(isUuidText(plain));
    EXPECT_TRUE(isUuidText(withSource));
    EXPECT_NE(plain, withSource);

    const auto t = quoted(withSource);
    EXPECT_EQ(calls->call("setCustomOSCModuleTranslationSource", "[" + m + ", " + t + R"(, "/fader/2"])"),
              CallOutcome::noAnswer());
    EXPECT_EQ(
        calls->call("setCustomOSCModuleTranslationTranslation", "[" + m + ", " + t + R"(, "inputGain"])"),
        CallOutcome::noAnswer());
    // Stored as given, not checked as JSON.
    EXPECT_EQ(
        calls->call("setCustomOSCModuleTranslationProperties", "[" + m + ", " + t + R"(, "{\"ch\": 3"])"),
        CallOutcome::noAnswer());

    // One comparison covers all edits at once: the first module carries the new name, port and
    // flags, its two translations stand in the order they were added, and the second module still
    // has its defaults.
    EXPECT_EQ(
        document(),
        R"({"main":{"enabled":true,"port":9999},"customModules":[{"id":")" + first +
            R"(","enabled":false,"name":"Desk \"A\"","port":9200,"selvaneInterface":true,"translators":[)" +
            R"({"id":")" + plain + R"(","source":"","translation":"-","properties":""},)" + R"({"id":")" +
            withSource + R"(","source":"/fader/2","translation":"inputGain","properties":"{\"ch\": 3"}]},)" +
            defaultModule(second) + "]}");
    // The offline show's OSC control follows: the module is there under its id.
    EXPECT_NE(local().getOSCManager().getCustomModule(first), nullptr);

    EXPECT_EQ(calls->call("removeCustomOSCModuleTranslation", "[" + m + ", " + quoted(plain) + "]"),
              CallOutcome::noAnswer());
    EXPECT_EQ(calls->call("removeCustomOSCModule", "[" + quoted(second) + "]"), CallOutcome::noAnswer());
    EXPECT_EQ(
        document(),
        R"({"main":{"enabled":true,"port":9999},"customModules":[{"id":")" + first +
            R"(","enabled":false,"name":"Desk \"A\"","port":9200,"selvaneInterface":true,"translators":[)" +
            R"({"id":")" + withSource +
            R"(","source":"/fader/2","translation":"inputGain","properties":"{\"ch\": 3"}]}]})");
    // The removal reaches the show's OSC control too, so a lookup by the removed id gives null and
    // not a stale module.
    EXPECT_EQ(local().getOSCManager().getCustomModule(second), nullptr);
}

TEST_F(OSCBridge, IdsThatNameNothingChangeNothingAndAreNotAnswered)
{
    rig.openOffline();
    const auto module = addModule();
    const auto translation =
        answeredId(calls->call("addCustomOSCModuleTranslation", "[" + quoted(module) + "]"));
    // Taken after the module and its translation exist, so an entry lost or altered by one of the
    // calls below would show as a difference.
    const auto before = document();

    const auto m = quoted(module);
    // Covers an unknown module, an unknown translation in a real module, and a real translation
    // under an unknown module. The last one shows that a translation is found only through its own
    // module.
    const juce::String unknownCalls[][2]{
        {"addCustomOSCModuleTranslation", R"(["nope"])"},
        {"addCustomOSCModuleTranslationWithSource", R"(["nope", "/a"])"},
        // Ids compare exactly: letter case counts.
        {"addCustomOSCModuleTranslation", "[" + quoted(module.toUpperCase()) + "]"},
        {"removeCustomOSCModule", R"(["nope"])"},
        {"setCustomOSCPort", R"(["nope", 9000])"},
        {"setCustomOSCName", R"(["nope", "x"])"},
        {"removeCustomOSCModuleTranslation", "[" + m + R"(, "nope"])"},
        {"removeCustomOSCModuleTranslation", R"(["nope", )" + quoted(translation) + "]"},
        {"setCustomOSCModuleTranslationSource", "[" + m + R"(, "nope", "/b"])"},
        {"setCustomOSCModuleTranslationProperties", R"(["nope", )" + quoted(translation) + R"(, "{}"])"},
    };
    for (const auto& [name, arguments] : unknownCalls)
    {
        EXPECT_EQ(calls->call(name, arguments), CallOutcome::noAnswer()) << name << " " << arguments;
        EXPECT_EQ(document(), before) << name << " " << arguments;
    }
}

TEST_F(OSCBridge, PortsAreWholeNumbersFromMinusOneTo65535)
{
    struct Case
    {
        const char* arguments;
        int port; // what the main port holds afterwards; 5000 where the call was refused
    };
    // Text is trimmed and must be a number as a whole: " 8001 " gives 8001, "80x" is refused.
    // 8003.0 counts as whole, 8000.5 does not. Both ends of the range, -1 and 65535, are accepted,
    // and the values just outside, -2 and 65536, are not.
    const Case cases[]{
        {R"(["8000"])", 8000}, {R"([" 8001 "])", 8001},
        {"[8002]", 8002},      {"[8003.0]", 8003},
        {"[-1]", -1},          {"[65535]", 65535},
        {R"(["80x"])", 5000},  {R"([""])", 5000},
        {"[65536]", 5000},     {"[-2]", 5000},
        {"[8000.5]", 5000},    {"[1e300]", 5000},
        {"[true]", 5000},      {"[[8000]]", 5000},
        {"[]", 5000},          {R"(["99999999999999999999"])", 5000},
    };
    rig.openOffline();
    auto mainOsc = local().getOscReader().getMainOsc();
    for (const auto& c : cases)
    {
        // Starting each case from 5000 makes a refusal visible. Without this, a refused port would
        // show whatever the case before it had left.
        mainOsc.setPort(5000, nullptr);
        EXPECT_EQ(calls->call("setMainOSCPort", c.arguments), CallOutcome::noAnswer()) << c.arguments;
        EXPECT_EQ(mainOsc.getPort(), c.port) << c.arguments;
    }

    const auto module = quoted(addModule());
    // Custom modules follow the same rule: 70000 is out of range and the next call has no port at
    // all, so the new module keeps its -1 until "9300" arrives.
    EXPECT_EQ(calls->call("setCustomOSCPort", "[" + module + R"(, "70000"])"), CallOutcome::noAnswer());
    EXPECT_EQ(calls->call("setCustomOSCPort", "[" + module + "]"), CallOutcome::noAnswer());
    EXPECT_EQ(local().getOscReader().getCustomModules()[0].getPort(), -1);
    EXPECT_EQ(calls->call("setCustomOSCPort", "[" + module + R"(, "9300"])"), CallOutcome::noAnswer());
    EXPECT_EQ(local().getOscReader().getCustomModules()[0].getPort(), 9300);
}

TEST_F(OSCBridge, CallsWithMissingOrWrongArgumentsChangeNothing)
{
    rig.openOffline();
    const auto module = quoted(addModule());
    const auto translation =
        quoted(answeredId(calls->call("addCustomOSCModuleTranslation", "[" + module + "]")));
    const auto before = document();
    // Going through the registered names means that a function added later is tested here without
    // being listed by hand.
    for (const auto& name : calls->names())
    {
        // This one needs no argument, so even "[]" would add a module and change the document.
        if (name == "addCustomOSCModule")
            continue;
        juce::StringArray argumentLists{"[]", "[null]", "[{}]", "[[]]", "[true]"};
        // The functions that read more than an id: a good id with the rest missing or wrong.
        if (name.startsWith("setCustomOSC") || name == "addCustomOSCModuleTranslationWithSource" ||
            name == "removeCustomOSCModuleTranslation")
            argumentLists.addArray({"[" + module + "]", "[" + module + ", null]", "[" + module + ", {}]"});
        // These functions read three arguments, so they also get two good ids with the third
        // missing or wrong. With the five general lists and the three above, that makes eleven
        // lists for each of them.
        if (name.startsWith("setCustomOSCModuleTranslation"))
            argumentLists.addArray({"[" + module + ", " + translation + "]",
                                    "[" + module + ", " + translation + ", null]",
                                    "[" + module + ", " + translation + ", [1]]"});
        for (const auto& arguments : argumentLists)
        {
            EXPECT_EQ(calls->call(name, arguments), CallOutcome::noAnswer()) << name << " " << arguments;
            EXPECT_EQ(document(), before) << name << " " << arguments;
        }
    }
}

// Monitoring over real UDP in an offline show.
class OSCBridgeMonitoring : public OSCBridge
{
protected:
    // The module must exist before it can be given a port, and its port must be open before a test
    // sends, since a datagram sent to a closed port is lost. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override
    {
        rig.openOffline();
        moduleId = addModule();
        port = oscwire::freePort();
        ASSERT_GT(port, 0);
        calls->call("setCustomOSCPort", "[" + quoted(moduleId) + ", " + juce::String(port) + "]");
        ASSERT_TRUE(pumpUntil([&] { return module() != nullptr && isOpen(); }));
    }

    // Looked up by moduleId on each call, so it gives null once the module is removed and follows
    // a test that puts another id into moduleId.
    osc::CustomModule* module() { return local().getOSCManager().getCustomModule(moduleId); }
    // Follows the module pointer without a check, so the caller has to test module() for null
    // first, as the wait in SetUp() does.
    bool isOpen() { return std::holds_alternative<OSCModule::Idle>(module()->getModule().getStatus()); }

    // The two arguments, 0.5 and "x", do not turn up in the expected events, which hold just the
    // module id and the address.
    bool send(const std::string& address)
    {
        return sender.send(port, oscwire::message(address, {oscwire::f32(0.5f), oscwire::str("x")}));
    }

    /** Sends one message and lets the forwarder tick a few times. */
    std::vector<juce::String> sendAndSettle(const std::string& address)
    {
        // Clearing first means that the returned list belongs to this message alone. The wait has
        // a fixed length because it must also reveal a second event, or prove that none came.
        sink.clear();
        EXPECT_TRUE(send(address));
        pumpFor(300ms);
        return oscData();
    }

    juce::String id() const { return "[" + quoted(moduleId) + "]"; }

    juce::String moduleId;
    int port = -1;
    oscwire::Sender sender;
};

TEST_F(OSCBridgeMonitoring, ASubscribedModuleSendsOneEventPerMessageUntilUnsubscribed)
{
    EXPECT_EQ(calls->call("oscSubscribe", id()), CallOutcome::noAnswer());
    ASSERT_TRUE(send("/mixer/fader/3"));
    const auto expected = std::vector<juce::String>{moduleId + " /mixer/fader/3"};
    // Waits for the first event, then 200 ms more, so that a repeated event for the same message
    // would still be caught by the comparison.
    EXPECT_TRUE(pumpUntil([&] { return !oscData().empty(); }, 500ms));
    pumpFor(200ms);
    EXPECT_EQ(oscData(), expected);

    // Subscribing twice is one subscription: one message, one event; one unsubscribe ends it.
    calls->call("oscSubscribe", id());
    EXPECT_EQ(sendAndSettle("/a"), std::vector<juce::String>{moduleId + " /a"});
    EXPECT_EQ(calls->call("oscUnsubscribe", id()), CallOutcome::noAnswer());
    EXPECT_TRUE(sendAndSettle("/b").empty());
    // Checked after sendAndSettle(), whose 300 ms give the forwarder time for the tick at which it
    // notices that nobody listens.
    EXPECT_FALSE(module()->getMessageForwarder()->isForwarding());

    calls->call("oscSubscribe", id());
    EXPECT_EQ(calls->call("oscUnsubscribeAll"), CallOutcome::noAnswer());
    EXPECT_TRUE(sendAndSettle("/c").empty());

    // The main input has no forwarder, and unknown ids find nothing.
    calls->call("oscSubscribe", R"(["main"])");
    calls->call("oscSubscribe", R"(["nope"])");
    EXPECT_TRUE(sendAndSettle("/d").empty());
}

TEST_F(OSCBridgeMonitoring, ADisabledModuleSendsNothingUntilEnabled)
{
    calls->call("setCustomOSCEnabled", "[" + quoted(moduleId) + ", false]");
    // Subscribing works while the module is disabled. No second subscribe follows below, so the
    // event for "/on" comes from this one.
    calls->call("oscSubscribe", id());
    EXPECT_TRUE(sendAndSettle("/off").empty());
    calls->call("setCustomOSCEnabled", "[" + quoted(moduleId) + ", true]");
    EXPECT_EQ(sendAndSettle("/on"), std::vector<juce::String>{moduleId + " /on"});
}

TEST_F(OSCBridgeMonitoring, RemovingTheModuleEndsItsSubscription)
{
    calls->call("oscSubscribe", id());
    // Shows that the subscription works before the module goes. Otherwise the silence afterwards
    // would prove nothing.
    EXPECT_EQ(sendAndSettle("/before"), std::vector<juce::String>{moduleId + " /before"});

    calls->call("removeCustomOSCModule", id());
    EXPECT_EQ(module(), nullptr);
    EXPECT_TRUE(sendAndSettle("/after").empty());
    // Unsubscribing from a module that is gone does nothing.
    EXPECT_EQ(calls->call("oscUnsubscribe", id()), CallOutcome::noAnswer());

    // A new module on the same port starts without the old subscription.
    const auto next = addModule();
    calls->call("setCustomOSCPort", "[" + quoted(next) + ", " + juce::String(port) + "]");
    // The helpers find the module through moduleId, so it must change before the wait, which would
    // otherwise look for the removed module.
    moduleId = next;
    ASSERT_TRUE(pumpUntil([&] { return module() != nullptr && isOpen(); }));
    EXPECT_TRUE(sendAndSettle("/new").empty());
}

TEST_F(OSCBridgeMonitoring, ABridgeDestroyedWhileSubscribedLeavesNoListenerBehind)
{
    RecordingEventSink otherSink;
    auto other = std::make_unique<OSCInterface>(otherSink, rig.manager());
    BridgeHarness(*other).call("oscSubscribe", id());
    // The forwarder belongs to the module, and the show stays open, so this pointer outlives the
    // bridges that are destroyed below.
    auto* forwarder = module()->getMessageForwarder();
    ASSERT_TRUE(forwarder->isForwarding());

    // The harness was built on the bridge and goes first. After these three lines both the
    // fixture's bridge and the subscribed one are gone, while otherSink lives on to record
    // anything sent too late.
    calls.reset();
    bridge.reset();
    other.reset();
    // With no listener left the forwarder switches itself off at its next tick.
    EXPECT_TRUE(pumpUntil([&] { return !forwarder->isForwarding(); }));
    ASSERT_TRUE(send("/late"));
    pumpFor(200ms);
    EXPECT_TRUE(otherSink.events.empty());
}

TEST_F(OSCBridgeMonitoring, ClosingTheShowEndsSubscriptions)
{
    calls->call("oscSubscribe", id());
    rig.closeShow();
    rig.openOffline();
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(document(), defaultDocument);
}

TEST_F(OSCBridgeMonitoring, NothingIsSentWhileThePageIsHidden)
{
    calls->call("oscSubscribe", id());
    // The subscription itself stays in place; only the sink's visibility changes, so the empty
    // result is due to that alone.
    sink.visible = false;
    EXPECT_TRUE(sendAndSettle("/hidden").empty());
}

// A remote show: the edits reach the Core's OSC tree and monitoring is asked of the Core.
TEST(OSCBridgeRemote, EditsReachTheCoreAndSubscriptionsAreRequests)
{
    BridgeRig rig;
    ASSERT_TRUE(rig.openRemote());
    RecordingEventSink sink;
    OSCInterface bridge(sink, rig.manager());
    const BridgeHarness calls(bridge);

    EXPECT_EQ(calls.call("setMainOSCPort", R"(["8000"])"), CallOutcome::noAnswer());
    // The edit travels to the Core by tree synchronisation, so the test polls the Core's own copy
    // and not the local one.
    ASSERT_TRUE(pumpUntil(
        [&] { return vt::OscReader(rig.coreTree(syncTreeIds::osc)).getMainOsc().getPort() == 8000; }));

    auto& requests = rig.core->getRequestHandler();
    // Connecting may already have caused requests, so the new ones are counted from here.
    const auto before = requests.getRequests().size();
    // "Desk" is no module this show knows, yet it is sent on: with a remote show the bridge leaves
    // the lookup to the Core. In an offline show an unknown id simply finds nothing.
    EXPECT_EQ(calls.call("oscSubscribe", R"(["Desk"])"), CallOutcome::noAnswer());
    EXPECT_EQ(calls.call("oscUnsubscribe", R"(["Desk"])"), CallOutcome::noAnswer());
    EXPECT_EQ(calls.call("oscUnsubscribeAll"), CallOutcome::noAnswer());
    ASSERT_TRUE(pumpUntil([&] { return requests.getRequests().size() == before + 3; }));

    const auto& sent = requests.getRequests();
    // Name and payload of the three requests in the order of the calls. Unsubscribing from all
    // names no module, so its payload is empty.
    const std::pair<const char*, const char*> expected[]{
        {"osc/subscribe", "Desk"}, {"osc/unsubscribe", "Desk"}, {"osc/unsubscribeall", ""}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(sent[before + i].name(), expected[i].first);
        EXPECT_EQ(sent[before + i].payload(), expected[i].second);
        EXPECT_TRUE(isUuidText(sent[before + i].id()));
    }
    // The Core's answers reach nobody.
    pumpFor(200ms);
    EXPECT_TRUE(sink.events.empty());
}

TEST(OSCBridgeRemote, RequestsToACoreThatNeverAnsweredAreDroppedQuietly)
{
    BridgeRig rig;
    rig.openRemoteWithoutCore();
    RecordingEventSink sink;
    OSCInterface bridge(sink, rig.manager());
    const BridgeHarness calls(bridge);
    EXPECT_EQ(calls.call("oscSubscribe", R"(["Desk"])"), CallOutcome::noAnswer());
    EXPECT_EQ(calls.call("oscUnsubscribeAll"), CallOutcome::noAnswer());
    EXPECT_EQ(web::toJsonText(bridge.getOscState()), defaultDocument);
}

TEST(OSCBridgeRemote, ABridgeDestroyedAfterSubscribingStopsTheCoresForwarding)
{
    BridgeRig rig;
    ASSERT_TRUE(rig.openRemote());
    auto& requests = rig.core->getRequestHandler();
    const auto client = rig.core->getLatestClient()->getIndex();
    RecordingEventSink sink;

    // A bridge that never subscribed asks nothing of the Core.
    auto before = requests.getRequests().size();
    // Builds a bridge and destroys it at once. The fixed wait then gives a stray request time to
    // show up.
    std::make_unique<OSCInterface>(sink, rig.manager()).reset();
    pumpFor(200ms);
    EXPECT_EQ(requests.getRequests().size(), before);

    auto bridge = std::make_unique<OSCInterface>(sink, rig.manager());
    BridgeHarness(*bridge).call("oscSubscribe", R"(["Desk"])");
    // The Core must have handled the subscription before the count is taken again. A request still
    // on its way would otherwise be taken for the one sent by the destructor.
    ASSERT_TRUE(pumpUntil([&] { return requests.getOscSubscriptions(client) == juce::StringArray{"Desk"}; }));
    before = requests.getRequests().size();
    bridge.reset();
    // Exactly one more request: the destructor ends everything with a single "osc/unsubscribeall",
    // however many modules were subscribed.
    ASSERT_TRUE(pumpUntil([&] { return requests.getRequests().size() == before + 1; }));
    EXPECT_EQ(requests.getRequests().back().name(), "osc/unsubscribeall");
    EXPECT_TRUE(requests.getOscSubscriptions(client).isEmpty());
}

TEST(OSCBridgeRemote, AnOscTreeWithoutItsModuleCollectionReadsAsHavingNoModules)
{
    // The Core's trees are outside input: a module list that is missing must not end the program.
    BridgeRig rig;
    auto& remote = rig.openRemoteWithoutCore();
    // A ValueTree is a handle to shared data, so taking the child out here changes the tree that
    // the bridge will read.
    auto tree = remote.getOscReader().getValueTree();
    tree.removeChild(tree.getChildWithProperty(ids::_special::id, vt::collections::CUSTOM_OSC_MODULES),
                     nullptr);
    RecordingEventSink sink;
    OSCInterface bridge(sink, rig.manager());
    const BridgeHarness calls(bridge);

    EXPECT_EQ(web::toJsonText(bridge.getOscState()), defaultDocument);
    // With no collection to put a module in, the call gives no id back, and the document still
    // shows an empty list.
    EXPECT_EQ(calls.call("addCustomOSCModule"), CallOutcome::noAnswer());
    EXPECT_EQ(calls.call("removeCustomOSCModule", R"(["x"])"), CallOutcome::noAnswer());
    EXPECT_EQ(calls.call("addCustomOSCModuleTranslation", R"(["x"])"), CallOutcome::noAnswer());
    EXPECT_EQ(web::toJsonText(bridge.getOscState()), defaultDocument);
}

} // namespace
