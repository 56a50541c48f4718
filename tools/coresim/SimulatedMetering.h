#pragma once

// The Core's meter stream (group 5): its own six banks, rendered as raw or compressed meter
// packets and sent to every client past the handshake, once or on a timer. For demonstrations
// the levels can move by themselves.

#include "corelink/metering/MeterData.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <span>

namespace selvane::coresim
{

class CoreSimulator;

enum class MeterPacketForm
{
    raw,
    compressed,
    alternating, ///< raw and compressed in turn, one form per round
};

class SimulatedMetering : private juce::Timer
{
public:
    explicit SimulatedMetering(CoreSimulator& simulator);
    ~SimulatedMetering() override;

    /** The Core's banks (the values it sends). */
    MeterData& getMeterData() { return banks; }
    /** Sets a bank's first values (at most 512); the rest keep theirs. */
    void setValues(MeterDataType type, std::span<const float> values);

    /** One packet of the bank in the form (alternating counts as raw). */
    juce::MemoryBlock renderPacket(MeterDataType type, MeterPacketForm form);

    /** One packet per bank to every client past the handshake; returns how many messages went. */
    int sendRound(MeterPacketForm form);

    /** Sends a round every `intervalMs` until stopped. */
    void startStreaming(MeterPacketForm form, int intervalMs);
    void stopStreaming();
    bool isStreaming() const { return isTimerRunning(); }
    int getRoundsSent() const { return roundsSent; }

    /** Levels and gain reductions that move with every round (for trying the program by hand). */
    void setAnimated(bool shouldAnimate) { animated = shouldAnimate; }

private:
    void timerCallback() override;
    void animate();

    CoreSimulator& simulator;
    MeterData banks;
    MeterPacketForm streamingForm = MeterPacketForm::compressed;
    bool nextRoundRaw = true;
    bool animated = false;
    int roundsSent = 0;
    std::uint32_t phase = 0;
};

} // namespace selvane::coresim
