#pragma once

// What the test program has logged since a point in a test.

#include "common/log/LoggerSingleton.h"

#include <fstream>
#include <sstream>
#include <string>

namespace selvane::test
{

class LogSince
{
public:
    LogSince()
        : start(read().size())
    {
    }

    std::string text() const
    {
        const auto all = read();
        return all.size() > start ? all.substr(start) : std::string();
    }

    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

    int count(const std::string& part) const
    {
        const auto all = text();
        int found = 0;
        for (auto at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size()))
            ++found;
        return found;
    }

private:
    static std::string read()
    {
        log::LoggerSingleton::instance().flush();
        std::ifstream in(log::logFilePath);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::size_t start;
};

} // namespace selvane::test
