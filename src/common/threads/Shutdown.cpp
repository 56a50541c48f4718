#include "common/threads/Shutdown.h"

#include "common/events/EventQueue.h"
#include "common/log/Log.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace selvane
{

namespace
{

struct Entry
{
    std::uint64_t id;
    std::string name;
    std::function<void()> stopAndJoin;
};

struct Registry
{
    // Recursive: a stop may destroy other registrations on the stopping thread.
    std::recursive_mutex lock;
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
};

Registry& registry()
{
    // Never destroyed: registrations may outlive static destruction's start.
    static auto* const instance = new Registry();
    return *instance;
}

std::atomic<bool> ending{false};

} // namespace

ThreadStopRegistration::ThreadStopRegistration(std::string name, std::function<void()> stopAndJoin)
{
    auto& r = registry();
    const std::lock_guard guard(r.lock);
    id = r.nextId++;
    r.entries.push_back(Entry{id, std::move(name), std::move(stopAndJoin)});
}

ThreadStopRegistration::~ThreadStopRegistration()
{
    // Waits while the registry is stopping threads on another thread: the stop may be using
    // the owner that is being destroyed.
    auto& r = registry();
    const std::lock_guard guard(r.lock);
    std::erase_if(r.entries, [this](const Entry& entry) { return entry.id == id; });
}

void stopThreadsThenLogger()
{
    if (ending.exchange(true))
        return;

    // A program that never logged makes no log file at its end.
    const bool logging = log::LoggerSingleton::instanceIfCreated() != nullptr;
    if (logging)
        LOG_INFO("Stopping the program's threads");
    {
        auto& r = registry();
        const std::lock_guard guard(r.lock);
        while (!r.entries.empty())
        {
            auto entry = std::move(r.entries.back());
            r.entries.pop_back();
            if (logging)
                LOG_DEBUG("Stopping thread {}", entry.name);
            try
            {
                entry.stopAndJoin();
            }
            catch (const std::exception& e)
            {
                LOG_ERROR("Stopping thread {} failed: {}", entry.name, std::string(e.what()));
            }
            catch (...)
            {
                LOG_ERROR("Stopping thread {} failed with an unknown exception", entry.name);
            }
        }
    }
    vt::EventQueue::stopGlobalForGood();
    if (auto* logger = log::LoggerSingleton::instanceIfCreated())
    {
        LOG_INFO("Threads stopped; stopping the logger");
        logger->stop();
    }
}

bool programIsEnding()
{
    return ending.load();
}

} // namespace selvane
