/*
 * Renders the meter banks as packets and broadcasts them through the simulator, one packet per
 * bank in a round. A round is sent by a direct call or by the timer, which first moves the values
 * when animation is on. Sending only reads the banks, so values set by hand go out again in later
 * rounds until something overwrites them.
 */
#include "coresim/SimulatedMetering.h"

#include "coresim/CoreSimulator.h"

#include "corelink/metering/MeterPackets.h"

#include "common/stats/StatsLogger.h"

#include <algorithm>
#include <cmath>

namespace selvane::coresim
{

using namespace v2::CoreConnection;

SimulatedMetering::SimulatedMetering(CoreSimulator& simulator_)
    : simulator(simulator_)
{
}

SimulatedMetering::~SimulatedMetering()
{
    stopTimer();
}

void SimulatedMetering::setValues(MeterDataType type, std::span<const float> values)
{
    MeterBank::WriteAccess access(banks.getMeterData(type));
    std::copy_n(values.begin(), std::min(values.size(), access.size()), access.values().begin());
}

juce::MemoryBlock SimulatedMetering::renderPacket(MeterDataType type, MeterPacketForm form)
{
    MeterBank::ReadAccess access(banks.getMeterData(type));
    const std::span<const float> values(access.values());
    if (form == MeterPacketForm::compressed)
    {
        const ScopedStat stat(MeteringServer_RenderCompressedMessage);
        return MeterPackets::renderCompressedPacket(type, values);
    }
    const ScopedStat stat(MeteringServer_GetStream);
    const auto stream = MeterPackets::renderRawPacket(type, values);
    return stream->getMemoryBlock();
}

int SimulatedMetering::sendRound(MeterPacketForm form)
{
    if (form == MeterPacketForm::alternating)
    {
        // The flag starts true, so alternating rounds go raw, compressed, raw. It is kept between
        // calls, and rounds of a fixed form leave it alone.
        form = nextRoundRaw ? MeterPacketForm::raw : MeterPacketForm::compressed;
        nextRoundRaw = !nextRoundRaw;
    }
    int sent = 0;
    for (int bank = 0; bank < MeterData::numBanks; ++bank)
        sent += simulator.broadcast(toUint(MessageGroup::metering),
                                    renderPacket(static_cast<MeterDataType>(bank), form));
    ++roundsSent;
    return sent;
}

void SimulatedMetering::startStreaming(MeterPacketForm form, int intervalMs)
{
    streamingForm = form;
    // An interval of 0 or less becomes 1 ms. Calling this while streaming restarts the timer with
    // the new form.
    startTimer(std::max(1, intervalMs));
}

void SimulatedMetering::stopStreaming()
{
    stopTimer();
}

void SimulatedMetering::timerCallback()
{
    if (animated)
        animate();
    sendRound(streamingForm);
}

void SimulatedMetering::animate()
{
    ++phase;
    for (int bank = 0; bank < MeterData::numBanks; ++bank)
    {
        const auto type = static_cast<MeterDataType>(bank);
        // A bank whose default is 0 is taken for levels, the others for gain reductions.
        const bool level = MeterData::getDefaultValue(type) == 0.0f;
        MeterBank::WriteAccess access(banks.getMeterData(type));
        for (std::size_t i = 0; i < access.size(); ++i)
        {
            // Brings the sine into the range 0 to 1. A wave of 0.5 gives a level of 0.25 or a gain
            // reduction of 0.8125. Neighbouring entries are 0.37 radians apart, and a full swing
            // takes about 42 rounds.
            const auto wave =
                0.5f + 0.5f * std::sin(0.15f * static_cast<float>(phase) + 0.37f * static_cast<float>(i));
            // Levels swing between silence and 0 dB; gain reductions between 1.0 and about -12 dB.
            access[i] = level ? wave * wave : 1.0f - 0.75f * wave * wave;
        }
    }
}

} // namespace selvane::coresim
