/*
 * Turns incoming meter packets into gain values and paces how often listeners hear of them.
 * messageReceived picks the raw or compressed decoder by the first byte, the decoder writes one
 * bank of meterData through a WriteAccess, and countTraffic then stamps the time and raises
 * newData. The timer tick lowers newData and calls the listeners or, once packets have stopped for
 * long enough, resets the banks and calls them one more time. Packet handling and tick share the
 * banks and two atomics, lastPacketTime and newData; resetDone belongs to the tick,
 * nonFiniteReported to the raw decoder.
 */
#include "corelink/metering/MeteringClient.h"

#include "corelink/connection/LittleEndian.h"
#include "corelink/metering/MeterPackets.h"

#include "common/log/Log.h"
#include "common/stats/StatsLogger.h"
#include "common/streams/MemoryStreams.h"

#include <bitset>
#include <chrono>
#include <cmath>
#include <optional>

namespace selvane
{

using namespace v2::CoreConnection;

namespace
{

// Only differences between two readings matter, so the clock's arbitrary starting point does no
// harm.
std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/** The bank of a raw packet's header byte; 0 and 1 are ignored silently. */
std::optional<MeterDataType> findMeterDataMember(std::uint8_t header)
{
    // Header 2 gives bank 0; 2 + numBanks is the first value past the range. The compressed header
    // never gets here, because messageReceived tests for it first.
    if (header >= MeterPackets::firstRawHeader && header < MeterPackets::firstRawHeader + MeterData::numBanks)
        return static_cast<MeterDataType>(header - MeterPackets::firstRawHeader);
    if (header > 1)
        LOG_TRACE("MeteringClient: Received packet with unknown header: {}", header);
    return std::nullopt;
}

} // namespace

MeteringClient::MeteringClient()
    : MeteringClient(Clock(steadyMilliseconds))
{
}

MeteringClient::MeteringClient(Clock clock_)
    : clock(clock_ ? std::move(clock_) : Clock(steadyMilliseconds))
{
    // 1000 / 10 gives a tick every 100 ms. newData starts out true, so the first tick calls the
    // listeners even when no packet has come.
    startTimer(1000 / updatesPerSecond);
    lastPacketTime.store(clock());
}

MeteringClient::~MeteringClient()
{
    // The members are destroyed before the juce::Timer base, so the timer has to stop here, while
    // a tick can still use them.
    stopTimer();
}

void MeteringClient::messageReceived(ClientToCoreConnection& connection, std::uint32_t group, Payload payload)
{
    juce::ignoreUnused(connection);
    if (group != toUint(MessageGroup::metering))
        return;
    const ScopedStat stat(Metering_ProcessIncomingPacket);
    // An empty payload has no header byte to read, and it leaves the silence running.
    if (payload.empty())
        return;

    MemoryInputStream stream(payload.data(), payload.size(), false);
    const auto header = static_cast<std::uint8_t>(stream.readNextByte());
    if (header == MeterPackets::compressedHeader)
    {
        if (payload.size() < MeterPackets::compressedHeaderSize)
        {
            LOG_WARNING(
                "MeteringClient: dropped a compressed meter packet of {} bytes, too short for its header",
                payload.size());
            return; // not counted as traffic
        }
        processCompressedPacket(stream, payload);
    }
    else if (const auto type = findMeterDataMember(header))
        processRawPacket(stream, *type);

    // Also reached after an unknown header or a packet that processCompressedPacket dropped: these
    // too put off the silence reset and lead to a listener call.
    countTraffic();
}

void MeteringClient::countTraffic()
{
    // The time goes in before the flag. The release store pairs with the acquire exchange in
    // timerCallback, so a tick that sees the flag also sees this time.
    lastPacketTime.exchange(clock());
    newData.store(true, std::memory_order_release);
}

void MeteringClient::processRawPacket(MemoryInputStream& stream, MeterDataType type)
{
    const auto fallback = MeterData::getDefaultValue(type);
    int nonFinite = 0;
    {
        // The inner block ends the write access before any logging starts.
        MeterBank::WriteAccess access(meterData.getMeterData(type));
        // A short packet reads 0.0 for the entries it lacks; bytes after the last entry are ignored.
        for (auto& entry : access.values())
        {
            const auto value = stream.readFloat();
            if (std::isfinite(value))
                entry = value;
            else
            {
                entry = fallback;
                ++nonFinite;
            }
        }
    }
    if (nonFinite == 0)
        return;
    // One flag serves all banks: after the first warning, bad values in a different bank go to the
    // debug log as well.
    if (!nonFiniteReported)
    {
        nonFiniteReported = true;
        LOG_WARNING("MeteringClient: {} meter values for bank {} were not finite numbers; they read as the "
                    "bank's default (reported once)",
                    nonFinite, static_cast<int>(type));
    }
    else
        LOG_DEBUG("MeteringClient: {} meter values for bank {} were not finite numbers", nonFinite,
                  static_cast<int>(type));
}

void MeteringClient::processCompressedPacket(MemoryInputStream& stream, Payload payload)
{
    // These reads rely on messageReceived having checked that the six header bytes are there.
    const auto* header = payload.data();
    const auto bank = header[1];
    const auto log2Entries = header[3];
    const auto checksum = LittleEndian::readUint16(header + 4);
    stream.setPosition(static_cast<juce::int64>(MeterPackets::compressedHeaderSize));

    // The sum covers the first four bytes, not the mask or the entries. Bank 1 with L = 9 gives 8
    // + 1 + 1 + 9 = 19.
    if (checksum != MeterPackets::compressedChecksum(header))
    {
        LOG_WARNING(
            "MeteringClient: dropped a compressed meter packet with the checksum {} (its header sums to {})",
            checksum, MeterPackets::compressedChecksum(header));
        return;
    }
    if (bank >= MeterData::numBanks)
    {
        LOG_WARNING("MeteringClient: dropped a compressed meter packet for bank {}, which does not exist",
                    bank);
        return;
    }
    // Must come before the shift below: L is a raw byte of up to 255, and shifting by the width of
    // size_t or more is undefined.
    if (log2Entries > MeterPackets::maxLog2Entries)
    {
        LOG_WARNING(
            "MeteringClient: dropped a compressed meter packet announcing 2^{} entries (a bank holds {})",
            log2Entries, MeterData::numEntries);
        return;
    }

    const std::size_t numEntries = std::size_t{1} << log2Entries;
    // Rounds up to whole bytes: 1 entry needs 1 mask byte, 512 entries need 64.
    const std::size_t maskSize = (numEntries + 7) / 8;
    if (payload.size() < MeterPackets::compressedHeaderSize + maskSize)
    {
        LOG_WARNING("MeteringClient: dropped a compressed meter packet of {} bytes: its mask needs {}",
                    payload.size(), MeterPackets::compressedHeaderSize + maskSize);
        return;
    }

    // The first byte ends up in the highest bits. The mask bytes 1 and 2 give the number 258, so
    // entries 1 and 8 are present.
    std::bitset<MeterData::numEntries> mask;
    for (std::size_t k = 0; k < maskSize; ++k)
    {
        mask <<= 8;
        mask |= std::bitset<MeterData::numEntries>(static_cast<std::uint8_t>(stream.readNextByte()));
    }
    // With 8 entries and a mask byte of 5, this is 6 + 1 + 2 = 9 bytes. The loop at the end reads
    // at most one byte per set bit, so it stays within the payload.
    const auto needed = MeterPackets::compressedHeaderSize + maskSize + mask.count();
    if (payload.size() < needed)
    {
        LOG_WARNING(
            "MeteringClient: dropped a compressed meter packet of {} bytes: its mask and entries need {}",
            payload.size(), needed);
        return;
    }

    const auto type = static_cast<MeterDataType>(bank);
    // Taken only after every check has passed, so a dropped packet leaves the bank as it was.
    MeterBank::WriteAccess access(meterData.getMeterData(type));
    auto& values = access.values();
    // Entries missing from the mask, and those beyond numEntries, must not keep values from an
    // earlier packet.
    std::fill(values.begin(), values.end(), MeterData::getDefaultValue(type));
    for (std::size_t j = 0; j < numEntries && j < values.size(); ++j)
        if (mask.test(j))
            values[j] = MeterPackets::byteToGain(static_cast<std::uint8_t>(stream.readNextByte()));
}

void MeteringClient::timerCallback()
{
    // Lowered before the listeners run, so a packet that arrives during the calls raises the flag
    // again and gets its own call on the next tick.
    if (newData.exchange(false, std::memory_order_acquire))
    {
        // Fresh traffic arms the silence reset again.
        resetDone = false;
        listeners.call([this](Listener& l) { l.meterDataChanged(meterData); });
        return;
    }
    if (resetDone)
        return;
    // Exactly 2000 ms is not yet silence, 2001 ms is. Since this is checked on the tick, the reset
    // comes up to about one tick later.
    if (clock() - lastPacketTime.load(std::memory_order_relaxed) > silenceResetMs)
    {
        for (int i = 0; i < MeterData::numBanks; ++i)
            meterData.reset(static_cast<MeterDataType>(i));
        resetDone = true;
        listeners.call([this](Listener& l) { l.meterDataChanged(meterData); });
    }
}

} // namespace selvane
