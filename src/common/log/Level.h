#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace selvane::log
{

/** One logging level: its name and its number on the logging backend's scale
    (TraceL3 0, TraceL2 1, TraceL1 2, Debug 3, Info 4, Warning 5, Error 6, Critical 7). */
struct Level
{
    std::string name;
    std::uint8_t quillLevel = 4;

    bool operator==(const Level& other) const { return quillLevel == other.quillLevel; }
};

namespace levels
{
constexpr std::uint8_t traceL1 = 2;
constexpr std::uint8_t debug = 3;
constexpr std::uint8_t info = 4;
constexpr std::uint8_t warning = 5;
constexpr std::uint8_t error = 6;
constexpr std::uint8_t critical = 7;
} // namespace levels

extern const Level traceLevel;
extern const Level debugLevel;
extern const Level infoLevel;
extern const Level warningLevel;
extern const Level errorLevel;
extern const Level criticalLevel;

/** The six levels, lowest first. */
extern const std::array<Level, 6> levelNames;

/** The text a log line shows for a level number ("TRACE_L1" for TRACE). */
const char* levelText(std::uint8_t quillLevel);

} // namespace selvane::log
