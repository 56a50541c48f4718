#pragma once

// The one-byte ids under which the program and the Core synchronise their trees.

#include <cstdint>

namespace selvane::syncTreeIds
{

inline constexpr std::uint8_t channels = 1;
inline constexpr std::uint8_t venue = 2;
inline constexpr std::uint8_t immersive = 3;
inline constexpr std::uint8_t mainConfig = 4;
inline constexpr std::uint8_t audioHardware = 5;
inline constexpr std::uint8_t show = 6;
inline constexpr std::uint8_t audioTest = 8;
inline constexpr std::uint8_t coreShowManagerInfo = 9;
inline constexpr std::uint8_t snapshotsList = 10;
inline constexpr std::uint8_t osc = 11;
inline constexpr std::uint8_t debug = 12;

} // namespace selvane::syncTreeIds
