#pragma once

// The two forms of meter packet (the payload of message group 5). Raw: a header byte of
// 2 + bank, then the bank's entries as little-endian 32-bit floats. Compressed: 8, the bank,
// 1, L (2^L entries), a 16-bit sum of those four bytes, a presence mask of (2^L + 7) / 8 bytes
// (one big-endian number whose bit i stands for entry i), then one byte per present entry in
// ascending order, each a gain on a 120 dB scale. The Core renders them; the program decodes.

#include "corelink/metering/MeterData.h"

#include "common/streams/MemoryStreams.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace selvane::MeterPackets
{

constexpr std::uint8_t firstRawHeader = 2;
constexpr std::uint8_t compressedHeader = 8;
/** Header, bank, the constant 1, L and the checksum. */
constexpr std::size_t compressedHeaderSize = 6;
/** The largest L: a bank holds 512 entries. */
constexpr int maxLog2Entries = 9;

/** The first byte of a raw packet for the bank: 2 + the bank index. */
std::uint8_t getMessageHeader(MeterDataType type);

/** The gain of an entry byte: 0 is silence, otherwise -96 dB to +24 dB in steps of 120/255 dB
    (204 is 0 dB). */
float byteToGain(std::uint8_t byte);

/** The Core's encoding: 0 for a gain at or below 0 (or not a number), else the dB value limited
    to -96..+24 on the 0..255 scale, truncated. */
std::uint8_t gainToByte(float gain);

/** The 16-bit sum of the first four bytes of a compressed packet. */
std::uint16_t compressedChecksum(const std::uint8_t* firstFourBytes);

/** A raw packet: the header byte and every value as a little-endian float. */
std::unique_ptr<MemoryOutputStream> renderRawPacket(MeterDataType type, std::span<const float> values);

/** A compressed packet of 1 to 512 values. In the level banks only values whose magnitude
    exceeds 1e-6 are present; in the gain-reduction banks all are. */
juce::MemoryBlock renderCompressedPacket(MeterDataType type, std::span<const float> values);

} // namespace selvane::MeterPackets
