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
#include "bridge/venue/LoudspeakersInterface.h"
#include "bridge/venue/SystemsInterface.h"
#include "bridge/venue/VenueInterface.h"
#include "bridge/venue/VenueModelInterface.h"
#include "webhost/BridgeServer.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <optional>

namespace selvane
{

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
        Launcher launcher;
        /** Lets a page served by the development server on port 5175 read the documents. Off
            unless a developer asks for it (SELVANE_PAGE_DEV_SERVER=1). */
        bool allowDevelopmentOrigin = false;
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

    /** The origin a page from the local development server has. */
    static constexpr const char* developmentOrigin = "http://localhost:5175";

    /** Names a file to which the program writes a one-time boot address of the page (for tests
        that load the page in a browser of their own); the file is readable by its user only. */
    static constexpr const char* bootAddressFileVariable = "SELVANE_BOOT_ADDRESS_FILE";
    static constexpr const char* developmentServerVariable = "SELVANE_PAGE_DEV_SERVER";

private:
    web::Options assembleOptions();
    void writeBootAddressFile();

    ShowManager& showManager;
    Launcher launcher;
    bool allowDevelopmentOrigin;

    // The bridges, in the order they are built; they extend the options in another order.
    CoreConnectionInterface coreConnectionInterface;
    ChannelsInterface channelsInterface;
    RemoteControlInterface remoteControlInterface;
    VenueModelInterface venueModelInterface;
    // ShowManagementInterface showManagementInterface;  -- joins here with the show bridge
    // SnapshotsInterface snapshotsInterface;            -- joins here with the snapshots bridge
    VenueInterface venueInterface;
    // SourcesInterface sourcesInterface;                -- joins here with the sources bridge
    LoudspeakersInterface loudspeakersInterface;
    SystemsInterface systemsInterface;
    // OSCInterface oscInterface{oscDataReceiver};       -- joins here with the OSC bridge
    AudioTestInterface audioTestInterface;
    MainControlsInterface mainControlsInterface;

    web::Options options;
    std::unique_ptr<web::BridgeServer> server;
    juce::WebBrowserComponent browser;

    // The page's event sources join here with the page events, in this order: the data-changed
    // emitters of loudspeakers, inputChannels, outputChannels, venueLayers and systems (each
    // with *server as its event sink), the recent-shows emitter, the OSC data receiver and the
    // release listener. The constructor binds the five emitters to their notifiers and the
    // destructor unbinds them first, in the reverse order.
};

} // namespace selvane
