/*
 * Defines the shared level constants, the table listing them and the text a log line shows for
 * each level number.
 */
#include "common/log/Level.h"

namespace selvane::log
{

const Level traceLevel{"TRACE", levels::traceL1};
const Level debugLevel{"DEBUG", levels::debug};
const Level infoLevel{"INFO", levels::info};
const Level warningLevel{"WARNING", levels::warning};
const Level errorLevel{"ERROR", levels::error};
const Level criticalLevel{"CRITICAL", levels::critical};

// Holds copies of the constants above, so it must stay below them: objects in one source file are
// initialised in the order of their definitions.
const std::array<Level, 6> levelNames{traceLevel,   debugLevel, infoLevel,
                                      warningLevel, errorLevel, criticalLevel};

const char* levelText(std::uint8_t quillLevel)
{
    switch (quillLevel)
    {
    case 0:
        return "TRACE_L3";
    case 1:
        return "TRACE_L2";
    case levels::traceL1:
        return "TRACE_L1";
    case levels::debug:
        return "DEBUG";
    case levels::info:
        return "INFO";
    case levels::warning:
        return "WARNING";
    case levels::error:
        return "ERROR";
    case levels::critical:
        return "CRITICAL";
    // A number above 7 ends here.
    default:
        return "NONE";
    }
}

} // namespace selvane::log
