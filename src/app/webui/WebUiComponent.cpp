/*
 * Joins the page's bridges, the document provider, the local server and the web view in one
 * component. Construction follows the order of the members: the bridges come first, then the
 * options gathered from them, the server made from those options, and last the emitters and the
 * OSC receiver that send through it. The constructor's body registers the documents and listeners
 * before it starts the server. Calls from the page arrive through native functions and
 * getResource; changes leave through the emitters. The destructor cuts the outgoing path first,
 * then stops the server while the bridges still exist.
 */
#include "app/webui/WebUiComponent.h"

#include "app/application/AppsApplication.h"
#include "app/release/NewReleaseChecker.h"
#include "app/settings/VersionInfo.h"
#include "common/contracts/Contracts.h"
#include "common/log/Log.h"
#include "show/access/Apps.h"
#include "show/manager/ShowManager.h"
#include "webhost/documents/BridgeDocuments.h"
#include "webhost/events/PageEvents.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace selvane
{

namespace
{

// Until the page is built and embedded, "/" answers this, on the window's own background.
constexpr const char* notBuiltPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Orvik::Lumeno</title></head>"
    "<body style=\"margin:0;height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#1B1B1D;color:#C8C8CC;font-family:sans-serif\">"
    "<p>The interface is not built yet.</p></body></html>";

// Gathers the services for the default constructor. Services holds references to what Apps owns,
// so that instance has to outlive the component built from them.
WebUiComponent::Services servicesOfTheApplication()
{
    auto* apps = Apps::getInstance();
    Expects(apps != nullptr);
    // Only the exact text "1" turns the development origin on; an unset variable, "0" or "true"
    // leaves it off.
    const auto* development = std::getenv(WebUiComponent::developmentServerVariable);
    WebUiComponent::Services services{apps->getShowManager(),
                                      apps->getAvailableServices(),
                                      apps->getFileDialogs(),
                                      Launcher(),
                                      development != nullptr && std::strcmp(development, "1") == 0,
                                      nullptr,
                                      {}};
    // With no running application the checker stays null and the archive empty: the constructor
    // then registers no release list, and getResource may answer with the placeholder.
    if (auto* application = AppsApplication::getRunning())
    {
        services.releaseChecker = &application->getReleaseChecker();
        services.pageArchive = application->getPageArchive();
    }
    return services;
}

/** The first argument when it is a string. */
std::optional<juce::String> firstString(const juce::Array<juce::var>& arguments)
{
    // The page chooses the arguments, so both count and type are checked here: an empty call or a
    // number in first place gives nothing, and the native function does nothing.
    if (arguments.isEmpty() || !arguments[0].isString())
        return std::nullopt;
    return arguments[0].toString();
}

} // namespace

WebUiComponent::WebUiComponent()
    : WebUiComponent(servicesOfTheApplication())
{
}

// The flag hasPageArchive is taken in the initialiser list because the body later moves the lookup
// away. assembleOptions calls into the bridges and captures this, so options has to stay declared
// after all of them and before the server, which is built from it.
WebUiComponent::WebUiComponent(Services services)
    : showManager(services.showManager)
    , launcher(std::move(services.launcher))
    , allowDevelopmentOrigin(services.allowDevelopmentOrigin)
    , hasPageArchive(static_cast<bool>(services.pageArchive))
    , coreConnectionInterface(services.availableServices, showManager)
    , channelsInterface(showManager)
    , venueModelInterface(showManager)
    , showManagementInterface(showManager, services.fileDialogs)
    , snapshotsInterface(showManager)
    , venueInterface(showManager)
    , sourcesInterface(showManager)
    , loudspeakersInterface(showManager)
    , systemsInterface(showManager)
    , oscInterface(oscDataReceiver, showManager)
    , audioTestInterface(showManager)
    , mainControlsInterface(showManager)
    , provider(showManager)
    , options(assembleOptions())
    , server(std::make_unique<web::BridgeServer>(options))
    , browser(juce::WebBrowserComponent::Options{}.withKeepPageLoadedWhenBrowserIsHidden())
    , loudspeakersEmitter(*server, "loudspeakers")
    , inputChannelsEmitter(*server, "inputChannels")
    , outputChannelsEmitter(*server, "outputChannels")
    , venueLayersEmitter(*server, "venueLayers")
    , systemsEmitter(*server, "systems")
    , recentShowsEmitter(*server, showManager.getRecentlyOpenedShows())
    , oscDataReceiver(*server, showManager)
{
    // The provider receives plain pointers to the bridges. It is declared after them and so is
    // destroyed before them; keep that order when adding a bridge.
    addBridgeDocuments(provider, {.channels = &channelsInterface,
                                  .venue = &venueInterface,
                                  .loudspeakers = &loudspeakersInterface,
                                  .venueModel = &venueModelInterface,
                                  .systems = &systemsInterface,
                                  .audioTest = &audioTestInterface,
                                  .mainControls = &mainControlsInterface,
                                  .coreConnection = &coreConnectionInterface,
                                  .showManagement = &showManagementInterface,
                                  .snapshots = &snapshotsInterface,
                                  .osc = &oscInterface,
                                  .sources = BridgeDocumentSources::of(sourcesInterface)});
    if (hasPageArchive)
        provider.setArchive(std::move(services.pageArchive));
    if (auto* checker = services.releaseChecker)
    {
        // The function keeps the bare pointer, so the checker must outlive the provider.
        provider.setTextDocument("releases.json", [checker] { return checker->getReleasesAsJson(); });
        releaseListener = std::make_unique<NewReleaseLambdaListener>(
            *checker, [this] { web::events::sendReleasesChanged(*server); });
    }
    // Bound before the server starts, so a change that follows the page's first read of a document
    // already has its way to the page.
    bindEmitters();

    // Changing the size calls resized, which gives the browser its bounds before it is added.
    setSize(1500, 1080);
    addAndMakeVisible(browser);
    browser.toFront(false);

    // Boot addresses are made only once the server runs. If it does not start, the window stays up
    // with an empty web view and the log holds the reason.
    if (server->start())
    {
        browser.goToURL(server->makeBootAddress());
        writeBootAddressFile();
    }
    else
    {
        LOG_ERROR("The page cannot be shown: its server did not start");
    }
}

WebUiComponent::~WebUiComponent()
{
    // The notifiers live in bridges that outlive the emitters.
    unbindEmitters();
    // Reset by hand rather than left to member destruction: its callback sends through the server,
    // which stops in the next step.
    releaseListener.reset();
    // The page's calls and requests end before the bridges they reach are destroyed.
    server->stop();
}

// The channels bridge has separate notifiers for inputs and outputs, so the page can tell which of
// the two lists changed. Each line added here needs its counterpart in unbindEmitters; otherwise a
// notifier would keep a pointer to a destroyed emitter.
void WebUiComponent::bindEmitters()
{
    loudspeakersInterface.addListener(&loudspeakersEmitter);
    channelsInterface.getInputChannelsNotifier().addListener(&inputChannelsEmitter);
    channelsInterface.getOutputChannelsNotifier().addListener(&outputChannelsEmitter);
    venueInterface.addListener(&venueLayersEmitter);
    systemsInterface.addListener(&systemsEmitter);
}

void WebUiComponent::unbindEmitters()
{
    systemsInterface.removeListener(&systemsEmitter);
    venueInterface.removeListener(&venueLayersEmitter);
    channelsInterface.getOutputChannelsNotifier().removeListener(&outputChannelsEmitter);
    channelsInterface.getInputChannelsNotifier().removeListener(&inputChannelsEmitter);
    loudspeakersInterface.removeListener(&loudspeakersEmitter);
}

// Runs while the component is still being constructed: the bridges and the provider exist, the
// server and the browser do not. The functions registered here may therefore store this, but
// nothing in this method may use the server.
web::Options WebUiComponent::assembleOptions()
{
    auto result =
        web::Options{}
            .withInitialisationData("version", getVersionInfo().toString())
            .withInitialisationData("buildDate", getBuildDate())
            .withNativeFunction("openWebpage",
                                [this](const juce::Array<juce::var>& arguments, auto)
                                {
                                    if (const auto address = firstString(arguments))
                                        launcher.openWebpage(*address);
                                })
            .withNativeFunction("openLicenseFile",
                                [this](const juce::Array<juce::var>& arguments, auto)
                                {
                                    if (const auto name = firstString(arguments))
                                        launcher.openLicenseFile(*name);
                                })
            .withNativeIntegrationEnabled(true)
            // The page's documents come from the resource provider, which takes over
            // getResource's place here.
            .withResourceProvider([this](const juce::String& path) { return getResource(path); },
                                  allowDevelopmentOrigin ? std::optional<juce::String>(developmentOrigin)
                                                         : std::nullopt)
            .withNativeFunction("closeWindow",
                                [this](const juce::Array<juce::var>&, auto)
                                {
                                    // Looked up at the time of the call, so the owner can set or
                                    // replace the handler after construction; while it is empty
                                    // the page's call has no effect.
                                    if (onCloseWindow)
                                        onCloseWindow();
                                });

    // Each bridge gets the options built so far and returns the extended ones. Without the
    // assignment back to result, that bridge's additions would be lost.
    result = coreConnectionInterface.buildOptions(result);
    result = channelsInterface.buildOptions(result);
    result = showManagementInterface.buildOptions(result);
    result = snapshotsInterface.buildOptions(result);
    result = remoteControlInterface.buildOptions(result);
    result = venueModelInterface.buildOptions(result);
    result = venueInterface.buildOptions(result);
    result = sourcesInterface.buildOptions(result);
    result = loudspeakersInterface.buildOptions(result);
    result = systemsInterface.buildOptions(result);
    result = oscInterface.buildOptions(result);
    result = audioTestInterface.buildOptions(result);
    result = mainControlsInterface.buildOptions(result);
    return result;
}

void WebUiComponent::resized()
{
    // The web view covers the whole component, which is why paint can stay empty.
    browser.setBounds(getLocalBounds());
}

// The provider answers first, so a real document wins over the placeholder. Without an archive,
// "/index.html" gets the placeholder and "/app.js", if the provider has no such entry, gets
// nothing. With an archive even a missing "/" gets nothing.
std::optional<web::Resource> WebUiComponent::getResource(const juce::String& path)
{
    if (auto resource = provider.getResource(path))
        return resource;
    // Without the page's archive, "/" answers a placeholder on the window's own background.
    if (hasPageArchive || (path != "/" && path != "/index.html"))
        return std::nullopt;
    // The length leaves out the terminating zero, which is not part of the page.
    const auto length = std::strlen(notBuiltPage);
    web::Resource page;
    page.data.resize(length);
    std::memcpy(page.data.data(), notBuiltPage, length);
    page.mimeType = "text/html";
    return page;
}

juce::String WebUiComponent::getBuildDate()
{
    // The qualified name reaches the namespace's function; a plain getBuildDate() would find this
    // method again and recurse without end.
    return selvane::getBuildDate();
}

void WebUiComponent::writeBootAddressFile()
{
    const auto* path = std::getenv(bootAddressFileVariable);
    // An empty variable counts as unset: no file is written and nothing is logged.
    if (path == nullptr || *path == '\0')
        return;
    // The address lets one browser in: only this user may read it.
    const auto fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // A symbolic link at the path ends here too, since O_NOFOLLOW makes the open fail instead of
    // writing to the link's target.
    if (fd < 0)
    {
        LOG_ERROR("Could not write the boot address to {}", path);
        return;
    }
    (void)::fchmod(fd, S_IRUSR | S_IWUSR);
    // Makes an address of its own instead of reusing the web view's, as each lets in one browser.
    // The fchmod comes before the write because the mode given to open applies only to a file it
    // creates; one left by an earlier run keeps its old rights until then.
    const auto text = server->makeBootAddress().toStdString() + "\n";
    const auto written = ::write(fd, text.data(), text.size());
    ::close(fd);
    // Catches a failed write, which returns -1, as well as a short one. The cast keeps the
    // comparison signed.
    if (written != static_cast<ssize_t>(text.size()))
        LOG_ERROR("Could not write the boot address to {}", path);
}

} // namespace selvane
