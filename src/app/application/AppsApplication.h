#pragma once

// The one JUCEApplication of the process. Its constructor builds the long-lived services in a
// fixed order (settings, log file, show manager, Core discovery, window manager), writes the
// version line, installs the terminate handler, starts the statistics report and opens a show
// file named on the command line; initialise registers the commands and shows the main window;
// every quit request goes through the show manager's save question.
//
// Message thread only.

#include "app/dialogs/PlatformFileDialogs.h"
#include "app/dialogs/PlatformSavePrompt.h"
#include "app/release/NewReleaseChecker.h"
#include "app/window/WindowManager.h"
#include "corelink/discovery/AvailableServices.h"
#include "show/access/Apps.h"
#include "show/manager/ShowManager.h"
#include "webhost/documents/DocumentProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace selvane
{

class SingleInstance;

class AppsApplication : public juce::JUCEApplication, public Apps
{
public:
    static constexpr int newCommand = 0x300000;
    static constexpr int openCommand = 0x300003;

    /** `instance` (may be null) is the single-instance claim that main() holds: the
        application takes the show files that later starts hand over to it. */
    explicit AppsApplication(SingleInstance* instance = nullptr);
    ~AppsApplication() override;

    const juce::String getApplicationName() override { return "Selvane Orvik Lumeno"; }
    const juce::String getApplicationVersion() override { return "1.1.2"; }
    /** JUCE's own instance lock has no hand-over on Linux and would keep test programs from
        running side by side: main() has made sure this is the only instance already. */
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    ShowManager& getShowManager() override { return showManager; }
    ApplicationSettings& getSettings() override { return settings; }
    ServiceDiscovery::AvailableServices& getAvailableServices() override { return availableServices; }
    FileDialogs& getFileDialogs() override { return fileDialogs; }
    NewReleaseChecker& getReleaseChecker() { return *releaseChecker; }
    /** The page's files as the program embeds them. */
    DocumentProvider::ArchiveLookup getPageArchive() const;
    SavePrompt& getSavePrompt() override { return savePrompt; }

    /** The command manager; a contract failure before initialise and after shutdown. */
    juce::ApplicationCommandManager& getCommandManager();
    WindowManager& getWindowManager() { return windowManager; }
    const juce::File& getLogFile() const { return logFile; }

    /** The running application object as this class, or null. */
    static AppsApplication* getRunning();

    /** The show file a command-line argument names: quotes around it removed, a relative path
        taken from the current folder. Nothing when it names no existing file. */
    static std::optional<juce::File> showFileFromArgument(juce::String argument);

private:
    void openShowFromArgument(const juce::String& argument);

    ApplicationSettings settings;
    juce::File logFile;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    PlatformFileDialogs fileDialogs;
    PlatformSavePrompt savePrompt;
    ShowManager showManager;
    /** The checker's view of the settings file. */
    struct ReleaseSettings : ReleaseCheckerSettings
    {
        explicit ReleaseSettings(ApplicationSettings& settingsToUse)
            : settings(settingsToUse)
        {
        }
        juce::PropertiesFile* getPropertiesFile() override { return &settings.getPropertiesFile(); }
        ApplicationSettings& settings;
    };
    ReleaseSettings releaseSettings{settings};
    // Made after the version line, so the log starts as it should.
    std::unique_ptr<NewReleaseChecker> releaseChecker;
    ServiceDiscovery::AvailableServices availableServices;
    WindowManager windowManager;
    SingleInstance* instance;

    JUCE_DECLARE_WEAK_REFERENCEABLE(AppsApplication)
};

} // namespace selvane
