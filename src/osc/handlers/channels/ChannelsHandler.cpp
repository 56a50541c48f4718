/*
 * Translates channel addresses into absolute actions and applies them later from a timer. handle
 * splits the address into a channel and a sub-address, and the matching table entry pushes an
 * action onto the queue. The timer callback drains that queue into the processor, so handle itself
 * never writes to the show.
 */
#include "osc/handlers/channels/ChannelsHandler.h"

#include "osc/OSCUtils.h"

namespace selvane::osc
{

template <ChannelType Type>
ChannelsHandler<Type>::ChannelsHandler(const vt::ChannelsReader& channels)
    : processor(channels)
{
    const auto queueAction = [this](const juce::Identifier& action)
    {
        // The function reads numbers.front() without a check and relies on the minimum of 1 given
        // here, which handle enforces. For "/mute" with the number 1 it queues SetMute with values
        // {1, 0, 0}.
        return Entry{[this, action](const Target& target, const std::vector<float>& numbers)
                     {
                         queue.push(Action{ChannelTraits<Type>::group(),
                                           action,
                                           target,
                                           {numbers.front(), 0.0f, 0.0f},
                                           modes::absolute});
                     },
                     1};
    };
    subAddresses.emplace("/delay", queueAction(actions::SetDelay));
    subAddresses.emplace("/fader", queueAction(actions::SetGain));
    subAddresses.emplace("/mute", queueAction(actions::SetMute));
    subAddresses.emplace("/solo", queueAction(actions::SetSolo));
    subAddresses.emplace("/pol", queueAction(actions::SetPolarity));

    startTimer(timerIntervalMs);
}

template <ChannelType Type>
ChannelsHandler<Type>::~ChannelsHandler()
{
    // Stops the ticks before the queue and processor they use are destroyed.
    stopTimer();
}

template <ChannelType Type>
bool ChannelsHandler<Type>::handle(std::string_view address, const juce::OSCMessage& message)
{
    // Each call takes a segment off the front of the address, so the channel must be popped before
    // the sub-address.
    const auto channelSegment = popFirstSegment(address);
    if (channelSegment.empty() || channelSegment == "/")
        return false;
    const auto target = parseTargetSegment(channelSegment);
    const auto subAddress = popFirstSegment(address); // anything after it is ignored

    const std::scoped_lock lock(mutex);
    const auto entry = subAddresses.find(subAddress);
    if (entry == subAddresses.end())
        return false;

    const auto numbers = collectNumbers(message);
    if (target && numbers.size() >= entry->second.minimumNumbers)
        entry->second.function(*target, numbers);
    // A known sub-address returns true even if nothing was queued because the target or a number
    // was missing.
    return true;
}

template <ChannelType Type>
void ChannelsHandler<Type>::timerCallback()
{
    drainActions(queue, processor);
}

template class ChannelsHandler<ChannelType::Input>;
template class ChannelsHandler<ChannelType::Output>;

} // namespace selvane::osc
