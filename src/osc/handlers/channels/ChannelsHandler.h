#pragma once

// The built-in OSC control of input or output channels: the rest of an address below
// ".../channel", that is /(number or name)/(sub-address), with the sub-addresses "/delay",
// "/fader", "/mute", "/solo" and "/pol".

#include "common/queues/LockedQueue.h"
#include "osc/OSCUtils.h"
#include "osc/handlers/channels/ChannelActionProcessor.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace selvane::osc
{

/** Parses a message into one action on the receiver thread and queues it; a 20 ms timer on
    the message thread applies the queue through the handler's own processor. */
template <ChannelType Type>
class ChannelsHandler : public Handler, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 20;

    explicit ChannelsHandler(const vt::ChannelsReader& channels);
    ~ChannelsHandler() override;

    /** Consumes a known sub-address, also when its arguments are unusable or its channel
        number lies beyond int (then nothing is queued); anything else is not consumed. */
    bool handle(std::string_view address, const juce::OSCMessage& message) override;

    /** Applies the queued actions in arrival order (at most maxActionsPerTick per tick). */
    void timerCallback() override;

private:
    struct Entry
    {
        std::function<void(const Target& target, const std::vector<float>& numbers)> function;
        std::size_t minimumNumbers;
    };

    std::mutex mutex;
    /** Filled by the constructor and never changed afterwards. */
    std::map<std::string, Entry, std::less<>> subAddresses;
    ChannelActionProcessor<Type> processor;
    LockedQueue<Action> queue{actionQueueCapacity};
};

extern template class ChannelsHandler<ChannelType::Input>;
extern template class ChannelsHandler<ChannelType::Output>;

} // namespace selvane::osc
