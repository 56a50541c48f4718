#pragma once

// One OSC input: a UDP port with its receiver thread, an ordered chain of handlers behind an
// enabled gate, a reconnect timer and the status the page shows.

#include "osc/Handler.h"

#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

namespace selvane
{

/** Receives on its port with JUCE's OSC receiver (thread "JUCE OSC server") and asks its
    handlers about every message, those inside bundles included, on that thread. Everything
    but the receiver callbacks and getStatus belongs to the message thread.

    The module is closed until setPort gives it a port; the port is first tried one reconnect
    interval (1000 ms) later, and again every interval until it opens. */
class OSCModule : private juce::OSCReceiver,
                  private juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>,
                  private juce::Timer
{
public:
    struct Idle
    {
    };
    struct Connected
    {
        /** Wall-clock time of the last message that passed the enabled gate. */
        juce::Time lastMessageTime;
    };
    struct PortOpenError
    {
    };
    using Status = std::variant<Idle, Connected, PortOpenError>;

    static constexpr int reconnectIntervalMs = 1000;

    OSCModule();
    ~OSCModule() override;

    /** Appends an ordinary handler; the module owns it from then on. */
    void addHandler(std::unique_ptr<osc::Handler> handler);
    /** Removes and destroys the handler, never while it handles a message; nothing happens
        when the module does not hold it. Must not be called from inside a handler. */
    void removeHandler(osc::Handler* handler);
    /** The handler asked first for every message, also while the module is disabled. */
    void setAlwaysOnHandler(std::unique_ptr<osc::Handler> handler);

    /** Closes the port and tries `port` one interval later. A negative port keeps the module
        closed; 0 and numbers above 65535 are no ports and keep it closed too (with a
        WARNING), rather than binding a port the system picks. The status is portOpenError
        until the port opens. */
    void setPort(int port);
    int getPort() const { return port; }

    /** Opens or closes the gate of the ordinary handlers; the port stays open. */
    void setEnabled(bool shouldBeEnabled);
    bool isEnabled() const { return enabled.load(std::memory_order_relaxed); }

    /** The local address the port is bound to from its next opening on: empty (the default)
        for every interface, or a dotted IPv4 address such as "127.0.0.1". */
    void setBindAddress(const juce::String& address);

    /** Any thread. */
    Status getStatus() const { return status.load(); }

    /** True while the reconnect timer runs, that is while the port is to be opened. */
    bool isWaitingToOpen() const { return isTimerRunning(); }
    /** How often opening a port has failed in this module's life (diagnostics). */
    int getFailedOpenAttempts() const { return failedOpenAttempts; }

    /** Messages received and done with, those inside bundles included, whether the gate let
        them pass or not (any thread). */
    std::uint64_t getReceivedMessageCount() const { return receivedMessages.load(); }

    /** Datagrams of 4 bytes or more that JUCE's parser refused (any thread). */
    std::uint64_t getMalformedPacketCount() const { return malformedPackets.load(); }

private:
    void oscMessageReceived(const juce::OSCMessage& message) override;
    void oscBundleReceived(const juce::OSCBundle& bundle) override;
    void timerCallback() override;

    void dispatch(const juce::OSCMessage& message);
    void closePort();
    void malformedPacketReceived(int size);

    int port = -1;
    int failedOpenAttempts = 0;
    std::atomic<bool> enabled{false};
    std::mutex handlerLock;
    std::unique_ptr<osc::Handler> alwaysOnHandler;
    std::vector<std::unique_ptr<osc::Handler>> handlers;
    std::atomic<Status> status{Idle{}};

    juce::String bindAddress;
    /** Bound by the module and handed to the receiver, which does not own it. */
    std::unique_ptr<juce::DatagramSocket> socket;
    /** The open port, for log lines written on the receiver thread. */
    std::atomic<int> openPort{-1};
    std::atomic<std::uint64_t> malformedPackets{0};
    std::atomic<std::uint64_t> receivedMessages{0};
};

/** The page's text of a status: "idle", "connected" or "portOpenError". */
const char* statusText(const OSCModule::Status& status);

} // namespace selvane
