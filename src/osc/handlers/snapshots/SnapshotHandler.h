#pragma once

// The built-in OSC control of one snapshot section: the rest of an address below
// ".../snapshot", "/load" (name, optional transition time in seconds) or "/save" (name).

#include "common/queues/LockedQueue.h"
#include "osc/Handler.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <optional>

namespace selvane
{
class SnapshotHub;
}

namespace selvane::osc
{

/** Checks and queues a command on the receiver thread; a 20 ms timer on the message thread
    carries the commands out through the show's snapshot hub, in the order received. Nothing
    is sent back to the controller. */
class SnapshotHandler : public Handler, public juce::Timer
{
public:
    struct Command
    {
        bool load = true;
        /** Seconds; only a load may carry one. */
        std::optional<double> transitionTime;
        /** Exactly as received. */
        juce::String name;
    };

    static constexpr int timerIntervalMs = 20;
    /** Commands one tick carries out at most: each reads or writes a file and may rewrite a
        whole section, so a flood of commands is spread over ticks. */
    static constexpr std::size_t maxCommandsPerTick = 8;
    /** Commands kept at most; when more arrive, the oldest are dropped. */
    static constexpr std::size_t queueCapacity = 256;

    /** The hub is only kept here and used from the timer; it may be built after this handler. */
    SnapshotHandler(SnapshotHub& hub, const juce::String& section);
    ~SnapshotHandler() override;

    /** "/load" with a string first argument (a float32 or int32 second argument gives the
        transition time; a time that is not finite counts as none), or "/save" with exactly one
        string argument, queue a command; anything else is not consumed. */
    bool handle(std::string_view address, const juce::OSCMessage& message) override;

    /** Carries out queued commands (at most maxCommandsPerTick). A name that is not a valid
        file name is skipped without touching a file. */
    void timerCallback() override;

    const juce::String& getSection() const { return section; }

private:
    SnapshotHub& hub;
    const juce::String section;
    LockedQueue<Command> commands{queueCapacity};
};

} // namespace selvane::osc
