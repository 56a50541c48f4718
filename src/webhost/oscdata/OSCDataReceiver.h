#pragma once

// Passes live OSC traffic to the page as "osc-data" events, one text each, for the page's
// monitor of incoming OSC messages. In a remote show the texts are the Core's OSC data (message
// group 4); in an offline show the OSC settings bridge hands in the texts of the local custom
// module. When a remote show is about to close, the Core is told to stop all its OSC forwarding.
//
// The events are bounded: at most `maxEventsPerInterval` go out per `intervalMs`. Texts beyond
// that wait, each distinct text once (the page keeps every distinct text once anyway), up to
// `maxWaitingTexts`; the rest are dropped and counted, with at most one WARNING line a second.
// So a Core flooding OSC data cannot fill the page's event stream or this object's memory.
// Group-4 payloads that are not UTF-8 text, and texts longer than `maxTextBytes`, are refused.
//
// The receiver is also the event sink of the OSC settings bridge: the bridge's "osc-data" events
// (texts of the offline show's forwarded messages) go through the same bound; any other event
// is passed on to the page unchanged.
//
// Message thread only: the connection, the show manager and the OSC bridge all call from there.

#include "bridge/kit/EventSink.h"
#include "corelink/connection/ClientToCoreConnection.h"
#include "show/manager/ShowManager.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>

namespace selvane
{

class OSCDataReceiver : public v2::CoreConnection::ClientToCoreConnection::Listener,
                        public ShowManager::Listener,
                        public web::EventSink,
                        private juce::Timer
{
public:
    using Connection = v2::CoreConnection::ClientToCoreConnection;

    static constexpr int intervalMs = 50;
    static constexpr int maxEventsPerInterval = 20;
    static constexpr std::size_t maxWaitingTexts = 256;
    /** Far above any OSC address; a text this long is no OSC traffic. */
    static constexpr std::size_t maxTextBytes = 8192;

    /** Follows the application's show manager. */
    explicit OSCDataReceiver(web::EventSink& browser);
    /** Follows the given show manager; attaches at once to the remote show it holds. */
    OSCDataReceiver(web::EventSink& browser, ShowManager& manager);
    /** Unregisters, then lets go of a current show as if it were closing (a remote show's Core
        is told to stop forwarding). */
    ~OSCDataReceiver() override;

    OSCDataReceiver(const OSCDataReceiver&) = delete;
    OSCDataReceiver& operator=(const OSCDataReceiver&) = delete;

    /** One "osc-data" event with the text, now or, past the budget, later. */
    void emitOscData(const juce::String& text);

    /** "osc-data" with a text: as emitOscData. Anything else goes to the page as it is. */
    void emitEventIfBrowserIsVisible(const juce::Identifier& eventId, const juce::var& payload) override;

    /** A remote show: listens on its connection. Nothing is sent to the Core. */
    void showOpened(Show& show) override;
    /** A remote show: sends "osc/forwarding/stopall" (group 2) and stops listening. */
    void showAboutToClose(Show& show) override;

    /** Group 4 only: the whole payload as UTF-8 text, up to a first zero byte if it has one. */
    void messageReceived(Connection& connection, std::uint32_t group,
                         v2::CoreConnection::Payload payload) override;

    /** Texts lost to the bound since construction. */
    std::uint64_t getNumDropped() const { return numDropped; }
    /** Payloads refused since construction. */
    std::uint64_t getNumRefused() const { return numRefused; }
    /** Texts waiting for the next interval. */
    std::size_t getNumWaiting() const { return waiting.size(); }

private:
    void timerCallback() override;
    void send(const juce::String& text);
    void hold(const juce::String& text);
    void refuse(std::size_t payloadSize, const char* reason);
    void reportDrops(bool force);

    ShowManager& showManager;
    web::EventSink& browser;

    int sentInInterval = 0;
    std::deque<juce::String> waiting;
    std::set<juce::String> waitingSet;
    std::uint64_t numDropped = 0;
    std::uint64_t droppedUnreported = 0;
    std::uint32_t lastDropReportMs = 0;
    std::uint64_t numRefused = 0;
    std::uint32_t lastRefusalReportMs = 0;
    bool refusalReported = false;
    bool dropReported = false;
};

} // namespace selvane
