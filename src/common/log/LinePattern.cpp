/*
 * Builds the formatter that lays out one log line. Two custom flags supply the level and source
 * columns, and spdlog's own flags supply the rest. Both custom flags go through the same padding
 * helper, which keeps the columns after them aligned.
 */
#include "common/log/LinePattern.h"

#include "common/log/Level.h"

#include <cstring>
#include <string_view>

namespace selvane::log
{
namespace
{

void appendPadded(std::string_view text, std::size_t width, spdlog::memory_buf_t& dest)
{
    // Text longer than the width is written whole and pushes the later columns right; "INFO" at
    // width 9 gets five spaces.
    dest.append(text.data(), text.data() + text.size());
    for (auto n = text.size(); n < width; ++n)
        dest.push_back(' ');
}

std::uint8_t toQuillLevel(spdlog::level::level_enum level)
{
    switch (level)
    {
    case spdlog::level::trace:
        return levels::traceL1;
    case spdlog::level::debug:
        return levels::debug;
    case spdlog::level::info:
        return levels::info;
    case spdlog::level::warn:
        return levels::warning;
    case spdlog::level::err:
        return levels::error;
    // Takes critical and anything above it.
    default:
        return levels::critical;
    }
}

class LevelTextFlag final : public spdlog::custom_flag_formatter
{
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override
    {
        appendPadded(levelText(toQuillLevel(msg.level)), 9, dest);
    }

    // spdlog copies a formatter through clone(), so each custom flag must supply a fresh object of
    // its own.
    std::unique_ptr<custom_flag_formatter> clone() const override
    {
        return std::make_unique<LevelTextFlag>();
    }
};

class ShortSourceLocationFlag final : public spdlog::custom_flag_formatter
{
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override
    {
        std::string text;
        if (!msg.source.empty())
        {
            const char* file = msg.source.filename;
            if (const char* slash = std::strrchr(file, '/'))
                file = slash + 1;
            text = std::string(file) + ":" + std::to_string(msg.source.line);
        }
        // A record without a source location still fills its column with 28 spaces.
        appendPadded(text, 28, dest);
    }

    std::unique_ptr<custom_flag_formatter> clone() const override
    {
        return std::make_unique<ShortSourceLocationFlag>();
    }
};

} // namespace

std::unique_ptr<spdlog::formatter> makeLinePattern()
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
    // Both flags must be registered before set_pattern, which compiles the pattern and looks up
    // '*' and '&' at that moment.
    formatter->add_flag<LevelTextFlag>('*');
    formatter->add_flag<ShortSourceLocationFlag>('&');
    formatter->set_pattern("%* %H:%M:%S.%F [%t] %& %-12n %v");
    return formatter;
}

} // namespace selvane::log
