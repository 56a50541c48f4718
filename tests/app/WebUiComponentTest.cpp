// The web UI host component with real bridges over a show manager of the test's own.

#include "app/webui/WebUiComponent.h"
#include "bridge/kit/Json.h"
#include "bridge/support/RecordingEventSink.h"
#include "corelink/discovery/AvailableServices.h"
#include "corelink/support/NoNetworkDnsSd.h"
#include "show/support/ManagerTestSupport.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{

// The rig and the services are fixture members, so they outlive every component a test body holds
// as a local. What make() hands over is therefore still there while a component is being
// destroyed.
class WebUi : public ::testing::Test
{
protected:
    ManagerRig rig;
    ServiceDiscovery::AvailableServices services{std::make_unique<test::NoNetworkDnsSd>()};
    // One entry for each start the launcher was asked for. The recording callback stands in for a
    // real process start, so no browser opens during the tests.
    std::vector<juce::StringArray> started;

    // Each call builds a fresh component over the same manager, services and dialogs. The launcher
    // gets the rig's temporary folder, which is why a test can place a document there and have the
    // component open it.
    std::unique_ptr<WebUiComponent> make(bool development = false)
    {
        return std::make_unique<WebUiComponent>(
            WebUiComponent::Services{*rig.manager,
                                     services,
                                     rig.dialogs,
                                     Launcher(
                                         [this](const juce::StringArray& arguments)
                                         {
                                             started.push_back(arguments);
                                             // Reports a successful start, so the component
                                             // follows the path it would take had a program really
                                             // been launched.
                                             return true;
                                         },
                                         rig.temp.getFile()),
                                     development,
                                     nullptr,
                                     {}});
    }

    /** The steps a bridge adds to empty options. */
    template <typename Bridge>
    juce::StringArray stepsOf(Bridge& bridge)
    {
        // Starting from empty options means the chain holds this bridge's steps alone, ready to be
        // appended to an expected list.
        return bridge.buildOptions(web::Options{}).getChain();
    }

    // Looks the function up by its registered name and runs it directly, without a page. The
    // completion only ever sets the flag to true and nothing here clears it, so one flag can watch
    // a whole series of calls. The return type has to be void because FAIL() returns from the
    // function it stands in.
    void call(WebUiComponent& component, const juce::String& name, const juce::Array<juce::var>& arguments,
              bool* answered)
    {
        for (const auto& [id, function] : component.getOptions().getNativeFunctions())
            if (id.toString() == name)
                return function(arguments, [answered](juce::var) { *answered = true; });
        FAIL() << "no native function " << name;
    }
};

// The expected chain is the component's own seven steps followed by what each bridge adds. Adding,
// dropping or moving a step on either side breaks the comparison, so the list here must change
// together with the component.
TEST_F(WebUi, OptionsInTheirExactOrder)
{
    auto component = make();

    juce::StringArray expected{"initialisationData version", "initialisationData buildDate",
                               "nativeFunction openWebpage", "nativeFunction openLicenseFile",
                               "nativeIntegration on",       "resourceProvider",
                               "nativeFunction closeWindow"};
    // Each bridge's own steps, in the order the bridges extend the options.
    test::RecordingEventSink oscData;
    // These bridges are separate from the ones inside the component and serve only to list their
    // steps, which spares the test a copy of every bridge's function names.
    CoreConnectionInterface coreConnection{services, *rig.manager};
    ChannelsInterface channels{*rig.manager};
    ShowManagementInterface showManagement{*rig.manager, rig.dialogs};
    SnapshotsInterface snapshots{*rig.manager};
    RemoteControlInterface remoteControl;
    VenueModelInterface venueModel{*rig.manager};
    VenueInterface venue{*rig.manager};
    SourcesInterface sources{*rig.manager};
    LoudspeakersInterface loudspeakers{*rig.manager};
    SystemsInterface systems{*rig.manager};
    OSCInterface osc{oscData, *rig.manager};
    AudioTestInterface audioTest{*rig.manager};
    MainControlsInterface mainControls{*rig.manager};
    // The order of this list is part of what is checked: it must match the order in which the
    // component lets its bridges extend the options.
    for (const auto& steps :
         {stepsOf(coreConnection), stepsOf(channels), stepsOf(showManagement), stepsOf(snapshots),
          stepsOf(remoteControl), stepsOf(venueModel), stepsOf(venue), stepsOf(sources),
          stepsOf(loudspeakers), stepsOf(systems), stepsOf(osc), stepsOf(audioTest), stepsOf(mainControls)})
        expected.addArray(steps);

    EXPECT_EQ(component->getOptions().getChain(), expected);
    // The equality above would also hold if the bridges added nothing. With seven steps of the
    // component's own, more than 60 in total means that at least 54 come from the bridges.
    EXPECT_GT(expected.size(), 60);

    const auto& data = component->getOptions().getInitialisationData();
    // Stops the test here if the count is wrong, since the lines below index both entries.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].first, "version");
    EXPECT_EQ(data[0].second[0].toString(), "v1.1.2 (3066)");
    EXPECT_EQ(data[1].first, "buildDate");
    EXPECT_EQ(data[1].second[0].toString(), WebUiComponent::getBuildDate());
}

TEST_F(WebUi, DevelopmentOriginOnlyWhenAskedFor)
{
    EXPECT_FALSE(make()->getOptions().getAllowedOrigin().has_value());
    // The component is a temporary that lives until the end of the statement, long enough for its
    // options to be compared.
    EXPECT_EQ(make(true)->getOptions().getAllowedOrigin(), juce::String("http://localhost:5175"));
}

TEST_F(WebUi, SizeAndBrowserBounds)
{
    auto component = make();
    EXPECT_EQ(component->getWidth(), 1500);
    EXPECT_EQ(component->getHeight(), 1080);
    EXPECT_EQ(component->getBrowser().getBounds(), component->getLocalBounds());
    // A size different from the initial one shows that the browser follows later resizing and is
    // not just laid out once at construction.
    component->setSize(1300, 900);
    EXPECT_EQ(component->getBrowser().getBounds(), juce::Rectangle<int>(0, 0, 1300, 900));
    EXPECT_GT(component->getServer().getPort(), 0);
}

// All calls share one flag that is checked at the very end, so an answer from any of them, refused
// or carried out, fails the test.
TEST_F(WebUi, OwnFunctionsNeverAnswerAndRefuseWhatTheyCannotOpen)
{
    auto component = make();
    // The file has to exist before the accepted call further down, which names it without its
    // extension.
    ASSERT_TRUE(rig.temp.getChildFile("ATTRIBUTIONS.html").replaceWithText("x"));
    bool answered = false;

    // The refused inputs are a missing argument, a number in place of a string, a text that is no
    // web address and a name that leads out of the folder. None may reach the launcher.
    call(*component, "openWebpage", {}, &answered);
    call(*component, "openWebpage", {juce::var(3)}, &answered);
    call(*component, "openWebpage", {juce::var("$(reboot)")}, &answered);
    call(*component, "openLicenseFile", {juce::var(3)}, &answered);
    call(*component, "openLicenseFile", {juce::var("../x")}, &answered);
    EXPECT_TRUE(started.empty());

    call(*component, "openWebpage", {juce::var("https://example.org")}, &answered);
    call(*component, "openLicenseFile", {juce::var("ATTRIBUTIONS")}, &answered);
    // The list was empty before these two calls, so a size of two means that both were launched.
    EXPECT_EQ(started.size(), 2u);

    // No handler is set yet, so this call must pass without effect. Only the second one counts,
    // which is why closes ends at 1 after two calls.
    call(*component, "closeWindow", {}, &answered);
    int closes = 0;
    component->onCloseWindow = [&] { ++closes; };
    call(*component, "closeWindow", {}, &answered);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(answered);
}

TEST_F(WebUi, BuiltWithAShowOpenTheBridgesHaveTakenItUp)
{
    rig.manager->openNewShow();
    ASSERT_TRUE(rig.manager->hasShow());
    // States are kept as JSON text, so they can still be compared after the bridge, the component
    // and the show they came from are gone.
    const auto before = web::toJsonText(ChannelsInterface{*rig.manager}.getInputChannelsState());
    auto component = make();
    // The component's bridge describes the show that was open when it was built.
    const auto seen = web::toJsonText(component->getChannelsInterface().getInputChannelsState());
    component.reset();
    rig.manager->closeShow();
    const auto without = web::toJsonText(ChannelsInterface{*rig.manager}.getInputChannelsState());
    EXPECT_EQ(seen, before);
    // Shows that the comparison above means something: if the state looked the same with and
    // without a show, a component that had missed the open show would pass too.
    EXPECT_NE(before, without);
}

TEST_F(WebUi, ServesTheDocumentsAndWithoutThePagesArchiveAPlaceholder)
{
    auto component = make();
    const auto page = component->getResource("/");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->mimeType, "text/html");
    // The page arrives as raw bytes, so the length is passed along instead of relying on a
    // terminating zero.
    const juce::String text(reinterpret_cast<const char*>(page->data.data()), page->data.size());
    EXPECT_TRUE(text.contains("#1B1B1D"));
    EXPECT_TRUE(text.contains("not built yet"));
    // The placeholder stands in for the start page alone; an unknown path yields no resource, not
    // a page of the wrong type.
    EXPECT_FALSE(component->getResource("/missing.js").has_value());
    for (const auto* name : {"/inputChannels.json", "/show.json", "/snapshots.json", "/osc.json",
                             "/sources.json", "/recentlyOpenedShows.json", "/coreConnection.json"})
    {
        const auto document = component->getResource(name);
        ASSERT_TRUE(document.has_value()) << name;
        EXPECT_EQ(document->mimeType, "application/json") << name;
    }
}

TEST_F(WebUi, EachEmitterFollowsItsNotifierOnly)
{
    auto component = make();
    // Three bridges are notifiers themselves, while the channels bridge hands out one notifier for
    // inputs and another for outputs. Crossing those two would send the wrong event, which the
    // pairs below would reveal.
    const std::pair<DataChangedNotifier*, DataChangedEventEmitter*> bound[]{
        {&component->getLoudspeakersInterface(), &component->getLoudspeakersEmitter()},
        {&component->getChannelsInterface().getInputChannelsNotifier(),
         &component->getInputChannelsEmitter()},
        {&component->getChannelsInterface().getOutputChannelsNotifier(),
         &component->getOutputChannelsEmitter()},
        {&component->getVenueInterface(), &component->getVenueLayersEmitter()},
        {&component->getSystemsInterface(), &component->getSystemsEmitter()}};
    for (const auto& [notifier, emitter] : bound)
    {
        // A count of one together with the membership check below proves that the emitter is the
        // sole listener. The payload in the message tells which pair failed.
        EXPECT_EQ(notifier->getNumListeners(), 1u) << emitter->getPayload().toString();
        EXPECT_TRUE(notifier->hasListener(emitter)) << emitter->getPayload().toString();
    }
}

} // namespace
