/*
 * Runs the process-wide logger from creation to stop. Callers format the message and queue it; one
 * backend thread lays out the line and writes it through the file sink. The first use opens the
 * file, so the path has to be set before then. The level check reads an atomic, while flush and
 * stop work with the sink directly to learn or ensure that records have reached the file.
 */
#include "common/log/LoggerSingleton.h"

#include "common/log/FlushNotifyingFileSink.h"
#include "common/log/LinePattern.h"
#include "common/threads/Shutdown.h"

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>

namespace selvane::log
{

std::string logFilePath;

namespace
{
// Counts records; when the queue is full, the block policy chosen below makes the logging thread
// wait for room instead of losing a record.
constexpr std::size_t queueCapacity = 32768;
// Numbers the flush requests; the sink counts the ones carried out, and flush() compares the two.
std::atomic<std::uint64_t> flushesRequested{0};
std::atomic<LoggerSingleton*> created{nullptr};
} // namespace

void setLogFilePath(const char* path)
{
    // Null is stored as an empty path, which makes the constructor choose the default one.
    logFilePath = path != nullptr ? path : "";
}

std::string defaultLogFilePath()
{
    std::string folder;
    if (const char* temp = std::getenv("TEMP"); temp != nullptr && *temp != 0)
        folder = temp;
    else
    {
        // Without "TEMP" (usual outside Windows) the file would land in "/".
        std::error_code error;
        folder = std::filesystem::temp_directory_path(error).string();
        if (error || folder.empty())
            folder = "/tmp";
    }
    // "/tmp/" becomes "/tmp", as a slash is added below; a lone "/" is kept.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    // 5 March 2024 at 09:07:02 gives "log_202435_972.txt".
    const auto now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return folder + "/log_" + std::to_string(local.tm_year + 1900) + std::to_string(local.tm_mon + 1) +
           std::to_string(local.tm_mday) + "_" + std::to_string(local.tm_hour) +
           std::to_string(local.tm_min) + std::to_string(local.tm_sec) + ".txt";
}

LoggerSingleton& LoggerSingleton::instance()
{
    // Never destroyed: objects destroyed at exit may still log. Every main ends with
    // stopThreadsThenLogger(); for a program that ends through exit() instead, the exit hook
    // below runs the same order. Anything logged after the stop is dropped.
    static LoggerSingleton* const singleton = []
    {
        auto* made = new LoggerSingleton();
        // Published only after the constructor has finished, so instanceIfCreated() never hands
        // out a half-built logger.
        created = made;
        std::atexit([] { stopThreadsThenLogger(); });
        return made;
    }();
    return *singleton;
}

LoggerSingleton* LoggerSingleton::instanceIfCreated() noexcept
{
    return created.load();
}

LoggerSingleton::LoggerSingleton()
    : requestedLevel{"INFO", levels::info}
    , effectiveLevel{"INFO", levels::info}
{
    // A single worker keeps records and flush requests in queue order, which the sink's flush
    // count relies on.
    threadPool = std::make_shared<spdlog::details::thread_pool>(
        queueCapacity, 1, [] { pthread_setname_np(pthread_self(), "QuillBackend"); });

    if (logFilePath.empty())
        logFilePath = defaultLogFilePath();

    try
    {
        sink = std::make_shared<FlushNotifyingFileSink>(logFilePath);
        sink->set_formatter(makeLinePattern());
        auto asyncLogger = std::make_shared<spdlog::async_logger>("root", sink, threadPool,
                                                                  spdlog::async_overflow_policy::block);
        asyncLogger->set_level(spdlog::level::trace); // the front decides what passes
        // A record that passed the level check just before the stop finds no backend: dropped
        // as any later record, without a complaint.
        asyncLogger->set_error_handler(
            [this](const std::string& message)
            {
                if (!stopped.load())
                    std::fprintf(stderr, "log error: %s\n", message.c_str());
            });
        // Set only after the sink and the formatter are ready: a non-null logger is what passes()
        // takes as a sign that records can be written.
        logger = std::move(asyncLogger);
        openedPath = logFilePath;
    }
    catch (...)
    {
        // The program carries on without a log file: with a null logger, passes() is false for
        // every level and flush() returns at once.
        std::cerr << "FAILED TO INIT LOG FILE " << logFilePath << "\n";
        logger.reset();
        sink.reset();
        return;
    }

    // Uses write directly, not the LOG macros: they call instance(), whose static is still being
    // initialised by this constructor.
    if (passes(levels::info))
        write(levels::info, spdlog::source_loc{__FILE__, __LINE__, static_cast<const char*>(__func__)},
              "Logger started with output file \"{}\"", logFilePath);
}

spdlog::level::level_enum LoggerSingleton::toBackendLevel(std::uint8_t quillLevel) noexcept
{
    switch (quillLevel)
    {
    // The three trace numbers share one spdlog level, so the line pattern shows all of them as
    // "TRACE_L1".
    case 0:
    case 1:
    case levels::traceL1:
        return spdlog::level::trace;
    case levels::debug:
        return spdlog::level::debug;
    case levels::info:
        return spdlog::level::info;
    case levels::warning:
        return spdlog::level::warn;
    case levels::error:
        return spdlog::level::err;
    default:
        return spdlog::level::critical;
    }
}

void LoggerSingleton::flush()
{
    if (logger == nullptr || stopped.load())
        return;
    // The n-th request waits until the sink has counted n flushes, as logger->flush() only puts
    // the request in the queue.
    const auto ticket = ++flushesRequested;
    logger->flush();
    sink->waitForFlushes(ticket);
}

void LoggerSingleton::stop()
{
    // Only the first call does the work. Setting the flag before the pool goes makes passes()
    // refuse new records and silences the error handler.
    if (stopped.exchange(true))
        return;
    // Destroying the pool writes what is queued and joins the backend thread.
    threadPool.reset();
    // The backend thread is gone by now, so the last flush runs on the calling thread.
    if (sink != nullptr)
        sink->flush();
}

void LoggerSingleton::setLogLevel(const Level& requested)
{
    // Kept even when the level is refused below, so reapplyLogLevel() can ask for it again later.
    requestedLevel = requested;
    bool allowed = true;

    if (requested.quillLevel < levels::info && allowVerboseLevels)
    {
        try
        {
            allowed = allowVerboseLevels();
        }
        catch (const std::exception& e)
        {
            // A callback that throws counts as a refusal.
            allowed = false;
            if (passes(levels::error))
                write(levels::error,
                      spdlog::source_loc{__FILE__, __LINE__, static_cast<const char*>(__func__)},
                      "Exception while setting log level to {}: {}. Capping at Info.", requested.name,
                      std::string(e.what()));
        }
        catch (...)
        {
            allowed = false;
            if (passes(levels::error))
                write(levels::error,
                      spdlog::source_loc{__FILE__, __LINE__, static_cast<const char*>(__func__)},
                      "Unknown exception while setting log level to {}. Capping at Info.", requested.name);
        }
    }

    // Logged while the old level still applies: a change from INFO to ERROR is recorded, one from
    // ERROR to INFO is not.
    if (passes(levels::info))
    {
        const spdlog::source_loc here{__FILE__, __LINE__, static_cast<const char*>(__func__)};
        if (allowed)
            write(levels::info, here, "Log level changed to {}", requested.name);
        else
            write(levels::info, here, "Log level set to INFO (requested {})", requested.name);
    }

    if (allowed)
    {
        applyLevel(requested.quillLevel);
        effectiveLevel = requested;
    }
    else
    {
        // A refused DEBUG (3) leaves the threshold at INFO (4), and getLogLevel() reports INFO.
        applyLevel(levels::info);
        effectiveLevel = Level{"INFO", levels::info};
    }
}

void LoggerSingleton::reapplyLogLevel()
{
    // Passes a copy, since setLogLevel assigns to requestedLevel while its parameter is still in
    // use.
    setLogLevel(Level(requestedLevel));
}

Level LoggerSingleton::getLogLevel() const
{
    return effectiveLevel;
}

void LoggerSingleton::applyLevel(std::uint8_t quillLevel)
{
    // Relaxed order is enough, as no other data is published through the level.
    currentLevel.store(quillLevel, std::memory_order_relaxed);
}

} // namespace selvane::log
