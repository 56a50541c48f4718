/*
 * Encodes a bank of meter gains for sending, either as raw floats or in a compressed form. The
 * compressed packet is a header with a checksum, a presence mask, and one byte for each entry
 * marked present, on a decibel scale shared by gainToByte and byteToGain.
 */
#include "corelink/metering/MeterPackets.h"

#include "corelink/connection/LittleEndian.h"

#include "common/contracts/Contracts.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <vector>

namespace selvane::MeterPackets
{

namespace
{
constexpr float lowestDb = -96.0f;
constexpr float highestDb = 24.0f;
constexpr float presenceThreshold = 1e-6f;

bool isLevelBank(MeterDataType type)
{
    return type == MeterDataType::inputLevels || type == MeterDataType::outputLevels;
}
} // namespace

std::uint8_t getMessageHeader(MeterDataType type)
{
    return static_cast<std::uint8_t>(firstRawHeader + static_cast<int>(type));
}

float byteToGain(std::uint8_t byte)
{
    // Zero stands for silence rather than for -96 dB. The top value 255 gives 24 dB, a gain of
    // about 15.85.
    if (byte == 0)
        return 0.0f;
    const float v = static_cast<float>(byte) / 255.0f;
    const float dB = lowestDb + (highestDb - lowestDb) * v;
    return dB > -100.0f ? std::pow(10.0f, 0.05f * dB) : 0.0f;
}

std::uint8_t gainToByte(float gain)
{
    // Written as a negation so that NaN is caught along with zero and negative gains.
    if (!(gain > 0.0f))
        return 0;
    float dB = std::max(20.0f * std::log10(gain), -100.0f);
    dB = std::clamp(dB, lowestDb, highestDb);
    // A gain of 1 is 0 dB, so 96 / 120 * 255 gives 204. Fractions are cut off: 0.5 gives about
    // 191.2, stored as 191.
    const float t = std::clamp((dB - lowestDb) / (highestDb - lowestDb) * 255.0f, 0.0f, 255.0f);
    return static_cast<std::uint8_t>(t);
}

std::uint16_t compressedChecksum(const std::uint8_t* firstFourBytes)
{
    return static_cast<std::uint16_t>(firstFourBytes[0] + firstFourBytes[1] + firstFourBytes[2] +
                                      firstFourBytes[3]);
}

std::unique_ptr<MemoryOutputStream> renderRawPacket(MeterDataType type, std::span<const float> values)
{
    auto stream = std::make_unique<MemoryOutputStream>(static_cast<char>(getMessageHeader(type)));
    for (const auto value : values)
        stream->writeFloat(value);
    return stream;
}

juce::MemoryBlock renderCompressedPacket(MeterDataType type, std::span<const float> values)
{
    Expects(!values.empty() && values.size() <= MeterData::numEntries);

    int log2Entries = 0;
    // Rounds the count up to a power of two: 100 values give 7, thus 128 entries and a 16-byte
    // mask.
    while ((std::size_t{1} << log2Entries) < values.size())
        ++log2Entries;
    const std::size_t numEntries = std::size_t{1} << log2Entries;
    const std::size_t maskSize = (numEntries + 7) / 8;

    std::uint8_t header[compressedHeaderSize] = {
        compressedHeader, static_cast<std::uint8_t>(type), 1, static_cast<std::uint8_t>(log2Entries), 0, 0};
    // The checksum covers the first four bytes, so they must be final before this call; it goes
    // into bytes 4 and 5.
    v2::CoreConnection::LittleEndian::writeUint16(header + 4, compressedChecksum(header));

    std::bitset<MeterData::numEntries> present;
    std::vector<std::uint8_t> entries;
    entries.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // Quiet or NaN levels are left out, whereas gain-reduction banks send every value, since
        // their resting value is 1.
        if (isLevelBank(type) && !(std::abs(values[i]) > presenceThreshold))
            continue;
        present.set(i);
        entries.push_back(gainToByte(values[i]));
    }

    // Mask byte k covers entries 8 * (maskSize - 1 - k) and up: the last byte holds entries 0 to 7.
    std::vector<std::uint8_t> mask(maskSize, 0);
    for (std::size_t k = 0; k < maskSize; ++k)
    {
        // With a 2-byte mask, entry 9 falls in byte 0, whose first entry is 8, and sets bit 1
        // there.
        const auto first = 8 * (maskSize - 1 - k);
        for (std::size_t bit = 0; bit < 8 && first + bit < present.size(); ++bit)
            if (present.test(first + bit))
                mask[k] = static_cast<std::uint8_t>(mask[k] | (1u << bit));
    }

    juce::MemoryBlock packet(header, sizeof(header));
    packet.append(mask.data(), mask.size());
    if (!entries.empty())
        packet.append(entries.data(), entries.size());
    return packet;
}

} // namespace selvane::MeterPackets
