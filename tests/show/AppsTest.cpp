// Reaching the show manager, the settings and the example shows through the running
// application object, which a test supplies as an application of its own.

#include "show/access/Apps.h"
#include "corelink/discovery/AvailableServices.h"
#include "show/manager/ShowManager.h"
#include "show/support/ManagerTestSupport.h"
#include "support/LogSince.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <thread>

using namespace selvane;
using namespace selvane::test;

namespace
{

/** A network on which no Core ever answers: every browse waits and hears nothing. */
class SilentNetwork : public ServiceDiscovery::DnsSd
{
    class Silence : public ServiceDiscovery::DnsSdOperation
    {
    public:
        WaitResult waitForReply(std::chrono::milliseconds timeout) override
        {
            std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(20)));
            return {};
        }
        ServiceDiscovery::DnsSdError processResult() override { return ServiceDiscovery::noError; }
    };

public:
    ServiceDiscovery::StartedOperation
    browse(const std::string&, std::function<void(const ServiceDiscovery::BrowseReply&)>) override
    {
        return {std::make_unique<Silence>()};
    }
    ServiceDiscovery::StartedOperation
    resolve(std::uint32_t, const std::string&, const std::string&, const std::string&,
            std::function<void(const ServiceDiscovery::ResolveReply&)>) override
    {
        return {std::make_unique<Silence>()};
    }
    ServiceDiscovery::StartedOperation
    queryRecord(std::uint32_t, const std::string&, std::uint16_t,
                std::function<void(const ServiceDiscovery::RecordReply&)>) override
    {
        return {std::make_unique<Silence>()};
    }
    ServiceDiscovery::StartedOperation
    registerService(const std::string&, const std::string&, std::uint16_t, const std::vector<std::uint8_t>&,
                    std::function<void(const ServiceDiscovery::RegisterReply&)>) override
    {
        return {std::make_unique<Silence>()};
    }
};

/** An application object as the program has one: settings first, then the list of Cores and
    the platform's dialogs, then the show manager, which takes these from the application. */
class TestApplication : public juce::JUCEApplicationBase, public Apps
{
public:
    explicit TestApplication(const juce::File& folder, ExampleShowArchives examples)
        : settings(makeSettings(folder))
        , availableServices(std::make_unique<SilentNetwork>())
        , archives(examples)
    {
    }

    ShowManager& getShowManager() override { return showManager; }
    ApplicationSettings& getSettings() override { return settings; }
    ServiceDiscovery::AvailableServices& getAvailableServices() override { return availableServices; }
    FileDialogs& getFileDialogs() override { return dialogs; }
    SavePrompt& getSavePrompt() override { return prompt; }
    ExampleShowArchives getExampleShowArchives() const override { return archives; }

    const juce::String getApplicationName() override { return "Test"; }
    const juce::String getApplicationVersion() override { return "0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override {}
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}

    ApplicationSettings settings;
    ServiceDiscovery::AvailableServices availableServices;
    ExampleShowArchives archives;
    ScriptedSavePrompt prompt;
    ScriptedFileDialogs dialogs;
    ShowManager showManager; // built last, from the members above
};

/** JUCE takes an application object for a standalone program's only when the program has
    declared one; this test program declares it while its application object lives. */
class DeclaredApplication
{
public:
    DeclaredApplication() { juce::JUCEApplicationBase::createInstance = &create; }
    ~DeclaredApplication() { juce::JUCEApplicationBase::createInstance = nullptr; }

private:
    static juce::JUCEApplicationBase* create() { return nullptr; }
};

} // namespace

TEST(Apps, WithoutAnApplicationObjectThereIsNone)
{
    EXPECT_EQ(Apps::getInstance(), nullptr);
}

TEST(Apps, TheShowManagerTakesItsServicesFromTheApplication)
{
    TempFolder temp;
    ScopedHome home(temp.getChildFile("home"));
    const auto showFile = temp.getChildFile("Gala.orvikshow");
    showFile.replaceWithText("<SelvaneOrvikShow name=\"Gala\"/>");
    {
        auto preset = makeSettings(temp.getFile());
        preset->setValue("recentlyOpenedShows", showFile.getFullPathName());
        ASSERT_TRUE(preset->saveIfNeeded());
    }
    const auto office = makeArchive({{"input/A.xml", "<a/>"}});
    auto examples = ExampleShowArchives::embedded();
    examples.selvaneOffice = {office.getData(), office.getSize()};

    const DeclaredApplication declared;
    LoopbackOscBinder binder; // outlives the application's show manager
    TestApplication application(temp.getFile(), examples);
    auto* apps = Apps::getInstance();
    ASSERT_EQ(apps, &application);
    EXPECT_EQ(&apps->getShowManager(), &Apps::getInstance()->getShowManager());
    EXPECT_EQ(&apps->getAvailableServices(), &application.availableServices);
    EXPECT_TRUE(apps->getAvailableServices().getServices().empty()) << "no Core answers here";

    auto& manager = apps->getShowManager();
    manager.addListener(&binder);
    EXPECT_EQ(manager.getRecentlyOpenedShows().getEntries().size(), 1u)
        << "read from the application's settings";
    EXPECT_EQ(apps->getSettings().getPropertiesFile().getValue("recentlyOpenedShows"),
              showFile.getFullPathName());

    manager.openNewShow();
    manager.getShow().getShowReader().setName("Changed", nullptr);
    manager.closeShow();
    EXPECT_EQ(application.prompt.count(), 1u) << "the application's question";
    application.prompt.answer(SaveAnswer::discard);

    manager.saveShow({});
    EXPECT_EQ(application.dialogs.count(), 0u) << "no show: no dialog";
    manager.openLocalShow(juce::File());
    EXPECT_EQ(application.dialogs.count(), 1u) << "the application's dialogs";

    // The application's example archives: this one has no show document.
    const LogSince log;
    manager.loadExampleShow("SelvaneOffice");
    EXPECT_TRUE(log.contains("Example show file not found in zip: SelvaneOffice"));
}
