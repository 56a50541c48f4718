#pragma once

// Receives the Core's meter packets (message group 5), decodes both packet forms into the banks
// of its MeterData, tells its listeners at most ten times a second that new data arrived, and
// resets every bank to its default once the Core has sent nothing for more than 2000 ms. It
// only listens; it never sends. Every packet is outside input: lengths are checked before any
// byte is read, nothing is written outside a bank, and non-finite values never reach a bank.

#include "common/listeners/OrderedListenerList.h"
#include "corelink/connection/ClientToCoreConnection.h"
#include "corelink/metering/MeterData.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace selvane
{

class MemoryInputStream;

class MeteringClient : public juce::Timer, public v2::CoreConnection::ClientToCoreConnection::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** New data arrived, or the banks were reset after silence; on the message thread. */
        virtual void meterDataChanged(MeterData& meterData) = 0;
    };

    /** Milliseconds on a clock that never goes back. */
    using Clock = std::function<std::int64_t()>;

    static constexpr int updatesPerSecond = 10;
    static constexpr std::int64_t silenceResetMs = 2000;

    /** Starts the 10 Hz timer; the silence counts from now. */
    MeteringClient();
    /** With a clock of the test's own. */
    explicit MeteringClient(Clock clock);
    ~MeteringClient() override;

    MeteringClient(const MeteringClient&) = delete;
    MeteringClient& operator=(const MeteringClient&) = delete;

    MeterData& getMeterData() { return meterData; }

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    /** Acts on group 5 only. */
    void messageReceived(v2::CoreConnection::ClientToCoreConnection& connection, std::uint32_t group,
                         v2::CoreConnection::Payload payload) override;
    void handshakeCompleted() override {}
    void connectionLost() override {}

    /** The 10 Hz tick. */
    void timerCallback() override;

private:
    void processRawPacket(MemoryInputStream& stream, MeterDataType type);
    void processCompressedPacket(MemoryInputStream& stream, v2::CoreConnection::Payload payload);
    void countTraffic();

    MeterData meterData;
    std::atomic<bool> newData{true};
    bool resetDone = false;
    Clock clock;
    std::atomic<std::int64_t> lastPacketTime{0};
    selvane::OrderedListenerList<Listener> listeners;
    bool nonFiniteReported = false;
};

} // namespace selvane
