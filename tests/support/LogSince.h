#pragma once

// What the test program has logged since a point in a test.

#include "common/log/LoggerSingleton.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace selvane::test
{

/** How often `part` occurs in `text`, not overlapping. */
inline int countOccurrences(const std::string& text, const std::string& part)
{
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

class LogSince
{
public:
    LogSince()
        : start(logSize())
    {
    }

    /** Only the part written since the start is read: tests poll this while the log grows. */
    std::string text() const
    {
        log::LoggerSingleton::instance().flush();
        std::ifstream in(log::logFilePath, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start));
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

    int count(const std::string& part) const { return countOccurrences(text(), part); }

private:
    static std::uintmax_t logSize()
    {
        log::LoggerSingleton::instance().flush();
        std::error_code error;
        const auto size = std::filesystem::file_size(log::logFilePath, error);
        return error ? 0 : size;
    }

    std::uintmax_t start;
};

} // namespace selvane::test
