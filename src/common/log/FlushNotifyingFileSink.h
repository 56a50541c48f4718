#pragma once

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace selvane::log
{

/** A file sink that tells waiting threads when a flush request has been carried out.
    The backend handles records and flush requests in queue order, so once the n-th
    flush is done every record queued before the n-th request is in the file. */
class FlushNotifyingFileSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    explicit FlushNotifyingFileSink(const std::string& path);

    /** Waits until at least `count` flush requests have been carried out. */
    void waitForFlushes(std::uint64_t count);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void countFlushDone();

    spdlog::details::file_helper file;
    std::mutex flushMutex;
    std::condition_variable flushed;
    std::uint64_t flushesDone = 0;
};

} // namespace selvane::log
