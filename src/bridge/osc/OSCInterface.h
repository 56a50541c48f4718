#pragma once

// The page's OSC settings: the main OSC input's port and switch, the custom OSC modules with
// their translations ("osc.json" and seventeen functions), and live monitoring of what a custom
// module receives. Every edit goes into the current show's OSC tree: an offline show's OSC
// control follows it at once, a remote show sends it to the Core. With no show open the edits
// land on a detached default tree that the next show replaces.
//
// Monitoring: in an offline show the bridge listens to the module's message forwarder and sends
// each forwarded message to the page as "osc-data" (module id, a space, the address); in a remote
// show it asks the Core, whose traffic reaches the page through the web host. The bridge keeps
// no list of subscriptions: the forwarders hold them, and the bridge takes itself off every
// forwarder of the show when the show closes and when it is destroyed; a bridge destroyed after
// subscribing on a Core asks it to stop all forwarding.
//
// The page's arguments are outside input: ports must be whole numbers (or texts of one) from -1
// to 65535, ids and texts must be strings or numbers, switches booleans or whole numbers; a call
// that fails these checks changes nothing. Message thread only.

#include "bridge/kit/EventSink.h"
#include "bridge/kit/WebOptions.h"
#include "model/osc/OscReaders.h"
#include "osc/forwarding/MessageForwarder.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

#include <optional>

namespace selvane
{

class LocalShow;

class OSCInterface : public web::OptionsBuilder<web::Options>,
                     public ShowManager::Listener,
                     public osc::MessageForwarder::Listener
{
public:
    /** `oscData` receives the "osc-data" events; it must outlive the bridge. Uses the
        application's show manager. */
    explicit OSCInterface(web::EventSink& oscData);
    OSCInterface(web::EventSink& oscData, ShowManager& manager);
    ~OSCInterface() override;

    OSCInterface(const OSCInterface&) = delete;
    OSCInterface& operator=(const OSCInterface&) = delete;

    /** "oscSubscribe", "oscUnsubscribe", "oscUnsubscribeAll", "setMainOSCPort",
        "setMainOSCEnabled", "addCustomOSCModule", "removeCustomOSCModule", "setCustomOSCPort",
        "setCustomOSCName", "setCustomOSCEnabled", "setCustomOSCSelvaneInterface",
        "addCustomOSCModuleTranslation", "addCustomOSCModuleTranslationWithSource",
        "removeCustomOSCModuleTranslation", "setCustomOSCModuleTranslationSource",
        "setCustomOSCModuleTranslationTranslation", "setCustomOSCModuleTranslationProperties". */
    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;

    /** One "osc-data" event: the module id, a space and the address pattern. */
    void forwardedMessageReceived(const juce::String& moduleId, const juce::OSCMessage& message) override;

    /** "osc.json", read afresh from the tree the bridge views. */
    rapidjson::Document getOscState() const;

    /** The event name of monitored messages. */
    static const juce::Identifier oscDataEvent;

    /** A port as the page may give it: a whole number, or a text holding only one, from -1
        (closed) to 65535; nothing for anything else. */
    static std::optional<int> readPort(const juce::var& value);

private:
    enum class Subscription
    {
        subscribe,
        unsubscribe,
        unsubscribeAll,
    };

    void changeSubscription(Subscription change, const juce::String& moduleId);
    /** Takes the bridge off the forwarder of every custom module of the show. */
    void leaveEveryForwarder(LocalShow& show);

    web::EventSink* oscData;
    ShowManager* showManager;
    vt::OscReader osc;
    /** Set by a subscription sent to the current remote show's Core and cleared by one to stop
        them all, so that a bridge destroyed while the Core still forwards can stop it. */
    bool remoteSubscriptionsMayBeLive = false;
};

} // namespace selvane
