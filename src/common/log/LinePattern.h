#pragma once

#include <spdlog/pattern_formatter.h>

#include <memory>

namespace selvane::log
{

/** The formatter of one log line: level text left-aligned in 9 columns, UTC time with
    nanoseconds, [thread id], "file:line" left-aligned in 28 columns, the logger name
    left-aligned in 12 columns, then the message. */
std::unique_ptr<spdlog::formatter> makeLinePattern();

} // namespace selvane::log
