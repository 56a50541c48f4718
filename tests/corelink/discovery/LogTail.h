#pragma once

#include "common/log/LoggerSingleton.h"

#include <fstream>
#include <sstream>
#include <string>

namespace selvane::test
{

/** What this test program logs from the moment the object is made. */
class LogTail
{
public:
    LogTail()
        : start(currentText().size())
    {
    }

    /** The lines written since construction (waits until queued records are in the file). */
    std::string text() const
    {
        const auto all = currentText();
        return all.size() > start ? all.substr(start) : std::string();
    }

    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

    std::size_t count(const std::string& part) const
    {
        const auto all = text();
        std::size_t n = 0;
        for (auto at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size()))
            ++n;
        return n;
    }

private:
    static std::string currentText()
    {
        auto& logger = log::LoggerSingleton::instance();
        logger.flush();
        std::ifstream in(logger.getFilePath(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    std::size_t start;
};

} // namespace selvane::test
