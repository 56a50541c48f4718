#pragma once

// Passes the messages a custom module receives on to listeners on the message thread (the
// page's OSC monitor), in batches on a 50 ms timer, while at least one listener is attached.

#include "common/queues/LockedQueue.h"
#include "osc/Handler.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace selvane::osc
{

class MessageForwarder : public Handler, public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Message thread, from the forwarder's timer, once per forwarded message. A listener
            may add or remove listeners (itself included) from here; one removed during a
            batch receives nothing more of it. */
        virtual void forwardedMessageReceived(const juce::String& moduleId,
                                              const juce::OSCMessage& message) = 0;
        /** Called on every listener still attached when the forwarder is destroyed. */
        virtual void forwarderDeleted() {}
    };

    static constexpr int timerIntervalMs = 50;
    /** Messages kept between two ticks at most; when more arrive, the oldest are dropped. */
    static constexpr std::size_t queueCapacity = 1024;

    explicit MessageForwarder(const juce::String& moduleId);
    ~MessageForwarder() override;

    MessageForwarder(const MessageForwarder&) = delete;
    MessageForwarder& operator=(const MessageForwarder&) = delete;

    const juce::String& getModuleId() const { return moduleId; }

    /** Receiver thread: copies the message while forwarding is on. Always false. */
    bool handle(std::string_view address, const juce::OSCMessage& message) override;

    /** Attaches the listener once (null is ignored), switches forwarding on and starts the
        period anew. Message thread. */
    void addListener(Listener* listener);
    /** Detaches the listener; forwarding stops on the next tick when none is left. Message
        thread. */
    void removeListener(Listener* listener);

    bool isForwarding() const { return forwarding.load(); }

    /** Delivers the queued messages in arrival order to each listener in the order they were
        added; with no listener left, switches forwarding off and drops the queue. */
    void timerCallback() override;

private:
    /** The listeners attached now, in the order they were added. */
    std::vector<Listener*> attachedListeners() const;
    bool isAttached(Listener* listener) const;

    const juce::String moduleId;
    /** Guards the listener list; never held while a listener is called. */
    mutable std::mutex listenerLock;
    std::atomic<bool> forwarding{false};
    std::vector<Listener*> listeners;
    LockedQueue<juce::OSCMessage> messages{queueCapacity};
    /** Cleared by the destructor, so that a tick whose listener destroys the forwarder stops. */
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace selvane::osc
