#include "osc/forwarding/MessageForwarder.h"

#include <algorithm>

namespace selvane::osc
{

MessageForwarder::MessageForwarder(const juce::String& moduleIdToUse)
    : moduleId(moduleIdToUse)
{
}

MessageForwarder::~MessageForwarder()
{
    *alive = false;
    stopTimer();
    for (auto* listener : attachedListeners())
        listener->forwarderDeleted();
}

bool MessageForwarder::handle(std::string_view, const juce::OSCMessage& message)
{
    if (forwarding.load())
        messages.push(message);
    return false;
}

void MessageForwarder::addListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    {
        const std::scoped_lock lock(listenerLock);
        if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back(listener);
        forwarding.store(true);
    }
    startTimer(timerIntervalMs);
}

void MessageForwarder::removeListener(Listener* listener)
{
    const std::scoped_lock lock(listenerLock);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

std::vector<MessageForwarder::Listener*> MessageForwarder::attachedListeners() const
{
    const std::scoped_lock lock(listenerLock);
    return listeners;
}

bool MessageForwarder::isAttached(Listener* listener) const
{
    const std::scoped_lock lock(listenerLock);
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

void MessageForwarder::timerCallback()
{
    if (attachedListeners().empty())
    {
        forwarding.store(false);
        stopTimer();
        while (messages.tryPop())
        {
        }
        return;
    }

    // Listeners are called without the lock, so that one may attach or detach listeners (or
    // itself) from inside the call; each is asked again whether it is still attached before
    // every call. Only what was queued when the tick began is delivered in it.
    const auto stillAlive = alive;
    for (auto remaining = messages.size(); remaining > 0; --remaining)
    {
        const auto message = messages.tryPop();
        if (!message)
            break;
        for (auto* listener : attachedListeners())
        {
            if (!isAttached(listener))
                continue;
            listener->forwardedMessageReceived(moduleId, *message);
            if (!*stillAlive)
                return;
        }
    }
}

} // namespace selvane::osc
