#pragma once

#include "common/log/Level.h"

#include <spdlog/logger.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace spdlog::details
{
class thread_pool;
}

namespace selvane::log
{

class FlushNotifyingFileSink;

/** The path of the file the logger opens on its first use (UTF-8); empty until set. */
extern std::string logFilePath;

/** Sets the log file path; has an effect only before the logger's first use. */
void setLogFilePath(const char* path);

/** The path used when nobody set one: the folder named by "TEMP" (or the system's temporary
    folder when "TEMP" is unset), then "log_" and the local date and time without leading zeros. */
std::string defaultLogFilePath();

/** The one process-wide logger "root": callers check the level and queue a record; a backend
    thread named "QuillBackend" writes it to the log file. */
class LoggerSingleton
{
public:
    static LoggerSingleton& instance();

    /** The logger, or null while nothing has used it (the program's end needs not make one). */
    static LoggerSingleton* instanceIfCreated() noexcept;

    LoggerSingleton(const LoggerSingleton&) = delete;
    LoggerSingleton& operator=(const LoggerSingleton&) = delete;

    /** True when a record of this level would be written. */
    bool passes(std::uint8_t quillLevel) const noexcept
    {
        return quillLevel >= currentLevel.load(std::memory_order_relaxed) && logger != nullptr &&
               !stopped.load(std::memory_order_acquire);
    }

    template <typename... Args>
    void write(std::uint8_t quillLevel, spdlog::source_loc location, fmt::format_string<Args...> format,
               Args&&... args)
    {
        try
        {
            logger->log(location, toBackendLevel(quillLevel), format, std::forward<Args>(args)...);
        }
        catch (...)
        {
            // A failing log call must never disturb the caller.
        }
    }

    /** Blocks until every record queued before the call is in the file. */
    void flush();

    /** Writes what is queued and stops the backend thread; later records are dropped. Part of
        the program's end (common/threads/Shutdown.h), after every thread of ours has stopped. */
    void stop();

    void setLogLevel(const Level& requested);
    void reapplyLogLevel();
    Level getLogLevel() const;

    /** Asked before a level below INFO is applied; empty means allowed. */
    std::function<bool()> allowVerboseLevels;

    /** The file the logger writes to (empty when it could not be opened). */
    std::string getFilePath() const { return openedPath; }

private:
    LoggerSingleton();
    ~LoggerSingleton() = default;

    static spdlog::level::level_enum toBackendLevel(std::uint8_t quillLevel) noexcept;
    void applyLevel(std::uint8_t quillLevel);

    std::shared_ptr<spdlog::details::thread_pool> threadPool;
    std::shared_ptr<FlushNotifyingFileSink> sink;
    std::shared_ptr<spdlog::logger> logger;
    Level requestedLevel;
    Level effectiveLevel;
    std::atomic<std::uint8_t> currentLevel{levels::info};
    std::atomic<bool> stopped{false};
    std::string openedPath;
};

} // namespace selvane::log
