#pragma once

// How the parts of the program reach the long-lived services of the running application: the
// show manager, the settings file, the list of Cores found on the network, the file dialogs and
// save question of the platform, and the embedded example shows. The application object (a
// juce::JUCEApplication) derives from this interface; Apps::getInstance finds it through JUCE's application
// instance, so a test can supply an application object of its own.
//
// Message thread only.

#include "show/access/ApplicationSettings.h"
#include "show/examples/ExampleShowArchives.h"

#include <juce_data_structures/juce_data_structures.h>

namespace selvane
{

class FileDialogs;
class SavePrompt;
class ShowManager;

namespace ServiceDiscovery
{
class AvailableServices;
}

class Apps
{
public:
    virtual ~Apps() = default;

    /** The running application as Apps: null when there is no application object or it is of
        another class. */
    static Apps* getInstance();

    /** The one show manager, which lives as long as the application object. */
    virtual ShowManager& getShowManager() = 0;
    /** The per-user settings; they must exist before the show manager is built. */
    virtual ApplicationSettings& getSettings() = 0;
    /** The Cores announcing themselves on the local network; browsing starts with the
        application and ends with it. */
    virtual ServiceDiscovery::AvailableServices& getAvailableServices() = 0;
    /** The platform's file dialogs and save question. */
    virtual FileDialogs& getFileDialogs() = 0;
    virtual SavePrompt& getSavePrompt() = 0;
    /** The example show archives: the embedded ones. */
    virtual ExampleShowArchives getExampleShowArchives() const { return ExampleShowArchives::embedded(); }
};

} // namespace selvane
