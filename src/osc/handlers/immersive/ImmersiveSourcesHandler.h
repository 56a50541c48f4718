#pragma once

// The built-in OSC control of immersive sources: the rest of an address below
// ".../immersive/source", that is /(oscId or name)/(sub-address), with the sub-addresses
// "/xyz", "/x", "/y", "/z", "/xy", "/xz", "/yz", "/size", "/gain", "/yaw", "/pitch", "/roll"
// and "/width".

#include "common/queues/LockedQueue.h"
#include "osc/OSCUtils.h"
#include "osc/handlers/immersive/ImmersiveActionProcessor.h"
#include "osc/translations/Translator.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace selvane::osc
{

/** Each sub-address is a translation record of its own, turned into a function by the
    immersive translation factory; a message is rewritten with the id or name as its first
    argument and handed to that function on the receiver thread. A 20 ms timer on the message
    thread applies the queued actions through the handler's own processor. */
class ImmersiveSourcesHandler : public Handler, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 20;

    ImmersiveSourcesHandler(const vt::immersive::SourcesReader& sources,
                            const vt::BoundariesReader& boundaries);
    ~ImmersiveSourcesHandler() override;

    /** Consumes a known sub-address, also when its arguments are unusable or its id lies
        beyond int (then nothing is queued); anything else is not consumed. */
    bool handle(std::string_view address, const juce::OSCMessage& message) override;

    /** Applies the queued actions in arrival order (at most maxActionsPerTick). */
    void timerCallback() override;

private:
    std::mutex mutex;
    /** Filled by the constructor and never changed afterwards. */
    std::map<std::string, TranslationFunction, std::less<>> subAddresses;
    ImmersiveActionProcessor processor;
    LockedQueue<Action> queue{actionQueueCapacity};
};

} // namespace selvane::osc
