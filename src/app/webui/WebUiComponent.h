#pragma once

// The one component inside the main window: it owns the page's bridges, the server that carries
// them to the page (BridgeServer on 127.0.0.1) and the web view that shows the page.
//
// Its constructor extends the page's options in a fixed order: the initialisation values
// "version" and "buildDate", the native functions "openWebpage" and "openLicenseFile", native
// integration, the resource provider, "closeWindow", then every bridge in the order
// CoreConnection, Channels, ShowManagement, Snapshots, RemoteControl, VenueModel, Venue, Sources,
// Loudspeakers, Systems, OSC, AudioTest, MainControls.
//
// Message thread only.

#include "app/launcher/Launcher.h"
#include "app/webui/RemoteControlInterface.h"
#include "bridge/audio/AudioTestInterface.h"
#include "bridge/audio/MainControlsInterface.h"
#include "bridge/channels/ChannelsInterface.h"
#include "bridge/core/CoreConnectionInterface.h"
#include "bridge/osc/OSCInterface.h"
#include "bridge/show/ShowManagementInterface.h"
#include "bridge/snapshots/SnapshotsInterface.h"
#include "bridge/sources/SourcesInterface.h"
#include "bridge/venue/LoudspeakersInterface.h"
#include "bridge/venue/SystemsInterface.h"
#include "bridge/venue/VenueInterface.h"
#include "bridge/venue/VenueModelInterface.h"
#include "webhost/BridgeServer.h"
#include "webhost/documents/DocumentProvider.h"
#include "webhost/events/DataChangedEventEmitter.h"
#include "webhost/events/NewReleaseLambdaListener.h"
#include "webhost/events/RecentlyOpenedFilesChangeEmitter.h"
#include "webhost/oscdata/OSCDataReceiver.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <optional>

namespace selvane
{

class FileDialogs;
class NewReleaseChecker;
class ShowManager;

namespace ServiceDiscovery
{
class AvailableServices;
}

class WebUiComponent : public juce::Component
{
public:
    /** What the component needs of the program. */
    struct Services
    {
        ShowManager& showManager;
        ServiceDiscovery::AvailableServices& availableServices;
        FileDialogs& fileDialogs;
        Launcher launcher;
        /** Lets a page served by the development server on port 5175 read the documents. Off
            unless a developer asks for it (SELVANE_PAGE_DEV_SERVER=1). */
        bool allowDevelopmentOrigin = false;
        /** The release list for "releases.json" and its "data-changed" events; none in tests
            that leave it out. */
        NewReleaseChecker* releaseChecker = nullptr;
        /** The page's own files by entry name; none serves a small placeholder page. */
        DocumentProvider::ArchiveLookup pageArchive;
    };

    /** Takes its services from the running application (Apps::getInstance, which must exist). */
    WebUiComponent();
    explicit WebUiComponent(Services services);
    ~WebUiComponent() override;

    WebUiComponent(const WebUiComponent&) = delete;
    WebUiComponent& operator=(const WebUiComponent&) = delete;

    void paint(juce::Graphics&) override {}
    void resized() override;

    /** The page's files and documents. */
    std::optional<web::Resource> getResource(const juce::String& path);

    static juce::String getBuildDate();

    /** Called by the page's "closeWindow" when set. */
    std::function<void()> onCloseWindow;

    /** The options as the page was given them. */
    const web::Options& getOptions() const { return options; }
    web::BridgeServer& getServer() { return *server; }
    juce::WebBrowserComponent& getBrowser() { return browser; }

    ChannelsInterface& getChannelsInterface() { return channelsInterface; }
    VenueInterface& getVenueInterface() { return venueInterface; }
    LoudspeakersInterface& getLoudspeakersInterface() { return loudspeakersInterface; }
    SystemsInterface& getSystemsInterface() { return systemsInterface; }
    DataChangedEventEmitter& getLoudspeakersEmitter() { return loudspeakersEmitter; }
    DataChangedEventEmitter& getInputChannelsEmitter() { return inputChannelsEmitter; }
    DataChangedEventEmitter& getOutputChannelsEmitter() { return outputChannelsEmitter; }
    DataChangedEventEmitter& getVenueLayersEmitter() { return venueLayersEmitter; }
    DataChangedEventEmitter& getSystemsEmitter() { return systemsEmitter; }

    /** The origin a page from the local development server has. */
    static constexpr const char* developmentOrigin = "http://localhost:5175";

    /** Names a file to which the program writes a one-time boot address of the page (for tests
        that load the page in a browser of their own); the file is readable by its user only. */
    static constexpr const char* bootAddressFileVariable = "SELVANE_BOOT_ADDRESS_FILE";
    static constexpr const char* developmentServerVariable = "SELVANE_PAGE_DEV_SERVER";

private:
    web::Options assembleOptions();
    void writeBootAddressFile();
    void bindEmitters();
    void unbindEmitters();

    ShowManager& showManager;
    Launcher launcher;
    bool allowDevelopmentOrigin;
    bool hasPageArchive;

    // The bridges, in the order they are built; they extend the options in another order.
    CoreConnectionInterface coreConnectionInterface;
    ChannelsInterface channelsInterface;
    RemoteControlInterface remoteControlInterface;
    VenueModelInterface venueModelInterface;
    ShowManagementInterface showManagementInterface;
    SnapshotsInterface snapshotsInterface;
    VenueInterface venueInterface;
    SourcesInterface sourcesInterface;
    LoudspeakersInterface loudspeakersInterface;
    SystemsInterface systemsInterface;
    // Keeps only a reference to the receiver, built after the server it sends through.
    OSCInterface oscInterface;
    AudioTestInterface audioTestInterface;
    MainControlsInterface mainControlsInterface;

    DocumentProvider provider;
    web::Options options;
    std::unique_ptr<web::BridgeServer> server;
    juce::WebBrowserComponent browser;

    // The page's event sources, each sending through the server. The constructor binds the five
    // emitters to their notifiers and the destructor unbinds them first, in the reverse order.
    DataChangedEventEmitter loudspeakersEmitter;
    DataChangedEventEmitter inputChannelsEmitter;
    DataChangedEventEmitter outputChannelsEmitter;
    DataChangedEventEmitter venueLayersEmitter;
    DataChangedEventEmitter systemsEmitter;
    RecentlyOpenedFilesChangeEmitter recentShowsEmitter;
    OSCDataReceiver oscDataReceiver;
    std::unique_ptr<NewReleaseLambdaListener> releaseListener;
};

} // namespace selvane
