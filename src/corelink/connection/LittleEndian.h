/*
 * Moves integers to and from bytes with shifts, so the result does not depend on the machine's
 * byte order and `at` needs no alignment; the caller must provide the 2 or 4 bytes, as no size is
 * checked.
 */
#pragma once

// The little-endian integers of the Core link's wire formats, read and written byte by byte.

#include <cstdint>

namespace selvane::v2::CoreConnection::LittleEndian
{

inline std::uint16_t readUint16(const std::uint8_t* at) noexcept
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t readUint32(const std::uint8_t* at) noexcept
{
    // The bytes 73 75 84 C3 give 0xC3847573. Each is widened before its shift, as a plain int
    // could overflow at 24 bits.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

inline void writeUint16(std::uint8_t* at, std::uint16_t value) noexcept
{
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void writeUint32(std::uint8_t* at, std::uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

} // namespace selvane::v2::CoreConnection::LittleEndian
