#include "common/log/FlushNotifyingFileSink.h"

namespace selvane::log
{

FlushNotifyingFileSink::FlushNotifyingFileSink(const std::string& path)
{
    file.open(path, true);
}

void FlushNotifyingFileSink::waitForFlushes(std::uint64_t count)
{
    std::unique_lock lock(flushMutex);
    flushed.wait(lock, [&] { return flushesDone >= count; });
}

void FlushNotifyingFileSink::sink_it_(const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    file.write(formatted);
    // Problems should reach the disk even if the process dies without a clean exit.
    if (msg.level >= spdlog::level::warn)
        file.flush();
}

void FlushNotifyingFileSink::flush_()
{
    // A flush that fails (a full disk) is still carried out as far as it can be: a waiting
    // thread must not wait for ever, least of all the terminate handler.
    try
    {
        file.flush();
    }
    catch (...)
    {
        countFlushDone();
        throw;
    }
    countFlushDone();
}

void FlushNotifyingFileSink::countFlushDone()
{
    {
        std::lock_guard lock(flushMutex);
        ++flushesDone;
    }
    flushed.notify_all();
}

} // namespace selvane::log
