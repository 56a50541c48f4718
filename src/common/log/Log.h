/*
 * Provides the logging macros and lets fmt print juce::String. Each level macro expands to one
 * shared macro, which fetches the logger, checks the level and then hands the level number, the
 * call's source location and the format arguments to write.
 */
#pragma once

// The logging front used by every part of the program:
//   LOG_INFO ("Opened show {} with {} channels", name, count);
// The level is checked first; arguments are only evaluated when the level passes.

#include "common/log/LoggerSingleton.h"

#include <juce_core/juce_core.h>

#include <fmt/format.h>

#include <string_view>

/** juce::String is written as UTF-8. */
template <>
struct fmt::formatter<juce::String> : fmt::formatter<std::string_view>
{
    // Parsing is inherited from the string_view formatter, so its format specs, such as a width,
    // work for juce::String too.
    template <typename FormatContext>
    auto format(const juce::String& text, FormatContext& context) const
    {
        // The view borrows the string's own buffer and its length counts bytes, not characters, so
        // non-ASCII text is not cut short.
        return fmt::formatter<std::string_view>::format(
            std::string_view(text.toRawUTF8(), text.getNumBytesAsUTF8()), context);
    }
};

// The do/while makes the expansion a single statement, so it can stand in an if/else without
// braces. The level expression is evaluated again when the record is written, so it must have no
// side effects.
#define SELVANE_LOG_AT(quillLevel, ...)                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        auto& selvaneLogger_ = ::selvane::log::LoggerSingleton::instance();                                  \
        if (selvaneLogger_.passes(quillLevel))                                                               \
            selvaneLogger_.write(                                                                            \
                quillLevel, ::spdlog::source_loc{__FILE__, __LINE__, static_cast<const char*>(__func__)},    \
                __VA_ARGS__);                                                                                \
    } while (false)

#define LOG_TRACE(...) SELVANE_LOG_AT(::selvane::log::levels::traceL1, __VA_ARGS__)
#define LOG_DEBUG(...) SELVANE_LOG_AT(::selvane::log::levels::debug, __VA_ARGS__)
#define LOG_INFO(...) SELVANE_LOG_AT(::selvane::log::levels::info, __VA_ARGS__)
#define LOG_WARNING(...) SELVANE_LOG_AT(::selvane::log::levels::warning, __VA_ARGS__)
#define LOG_ERROR(...) SELVANE_LOG_AT(::selvane::log::levels::error, __VA_ARGS__)
#define LOG_CRITICAL(...) SELVANE_LOG_AT(::selvane::log::levels::critical, __VA_ARGS__)
