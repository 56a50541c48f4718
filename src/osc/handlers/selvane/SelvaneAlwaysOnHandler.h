#pragma once

// "/selvane/mainosc" with "pause" or "play": switches the main OSC control off and on from the
// controller. The main input asks this handler first, also while it is disabled.

#include "common/queues/LockedQueue.h"
#include "osc/Handler.h"
#include "osc/module/MainOscFollowers.h"

#include <juce_events/juce_events.h>

namespace selvane::osc
{

class SelvaneAlwaysOnHandler : public Handler, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 20;
    /** Switches kept at most between two ticks; only the last one counts anyway. */
    static constexpr std::size_t queueCapacity = 64;

    /** Writes MainOSC "enabled" through the follower's reader. */
    explicit SelvaneAlwaysOnHandler(Enabled& enabled);
    ~SelvaneAlwaysOnHandler() override;

    /** Consumes "/selvane/mainosc" (text after it ignored) with exactly one string argument;
        "pause" queues false, "play" queues true, any other text nothing. */
    bool handle(std::string_view address, const juce::OSCMessage& message) override;

    /** Writes the last queued switch, if any, to MainOSC "enabled". */
    void timerCallback() override;

private:
    Enabled& enabled;
    LockedQueue<bool> switches{queueCapacity};
};

} // namespace selvane::osc
