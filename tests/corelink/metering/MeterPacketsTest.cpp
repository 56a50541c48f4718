// The meter-packet encoding: the gain scale and the two packet forms as the Core renders them.

#include "corelink/metering/MeterPackets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace packets = selvane::MeterPackets;
using selvane::MeterDataType;

TEST(MeterPackets, GainsAndBytesMapOntoTheScaleFromMinus96ToPlus24Decibels)
{
    EXPECT_EQ(packets::byteToGain(0), 0.0f);
    EXPECT_NEAR(packets::byteToGain(1), 1.673e-5f, 0.001e-5f);
    EXPECT_EQ(packets::byteToGain(204), 1.0f);
    EXPECT_NEAR(packets::byteToGain(255), 15.849f, 0.001f);

    struct Case
    {
        float gain;
        std::uint8_t byte;
    };
    const Case cases[] = {{1.0f, 204}, {0.5f, 191}, {16.0f, 255},       {1000.0f, 255}, {0.0f, 0},
                          {-1.0f, 0},  {1e-9f, 0},  {std::nanf(""), 0}, {INFINITY, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(packets::gainToByte(c.gain), c.byte) << c.gain;
}

TEST(MeterPackets, ARawPacketIsTheHeaderAndEveryValueAsALittleEndianFloat)
{
    std::vector<float> values(512);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i) * 0.5f;
    const auto stream = packets::renderRawPacket(MeterDataType::outputExpanderGainReduction, values);
    ASSERT_EQ(stream->getDataSize(), 2049u);
    const auto* bytes = static_cast<const std::uint8_t*>(stream->getData());
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(packets::getMessageHeader(MeterDataType::inputLevels), 2);
    float value = 0.0f;
    std::memcpy(&value, bytes + 1 + 4 * 3, 4);
    EXPECT_EQ(value, 1.5f);
}

TEST(MeterPackets, ACompressedPacketCarriesOnlyThePresentEntriesBehindItsMask)
{
    std::vector<float> levels(512, 0.0f);
    levels[0] = 1.0f;
    levels[9] = 0.5f;
    levels[511] = 16.0f;
    levels[100] = 1e-7f; // below the presence limit of the level banks
    const auto packet = packets::renderCompressedPacket(MeterDataType::outputCompressorGainReduction, levels);
    // In a gain-reduction bank every entry is present.
    EXPECT_EQ(packet.getSize(), 6u + 64u + 512u);

    const auto levelPacket = packets::renderCompressedPacket(MeterDataType::inputLevels, levels);
    ASSERT_EQ(levelPacket.getSize(), 6u + 64u + 3u);
    const auto* bytes = static_cast<const std::uint8_t*>(levelPacket.getData());
    EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{8, 0, 1, 9, 18, 0}));
    EXPECT_EQ(bytes[6], 0x80);      // entry 511: the first mask byte's top bit
    EXPECT_EQ(bytes[6 + 62], 0x02); // entry 9
    EXPECT_EQ(bytes[6 + 63], 0x01); // entry 0: the last mask byte's lowest bit
    EXPECT_EQ(std::vector<int>(bytes + 70, bytes + 73), (std::vector<int>{204, 191, 255}));

    // The example header 08 03 01 09 sums to 21.
    const std::uint8_t header[] = {8, 3, 1, 9};
    EXPECT_EQ(packets::compressedChecksum(header), 21);

    // Fewer entries than a bank: the smallest power of two that holds them.
    const std::vector<float> eight(5, 1.0f);
    const auto small = packets::renderCompressedPacket(MeterDataType::inputExpanderGainReduction, eight);
    EXPECT_EQ(static_cast<const std::uint8_t*>(small.getData())[3], 3);
    EXPECT_EQ(small.getSize(), 6u + 1u + 5u);
}
