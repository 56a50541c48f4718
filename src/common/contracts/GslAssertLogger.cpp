/*
 * Holds named trees and writes their XML to the log when a contract fails. Registering and dumping
 * share one mutex, and logAll brings the dump to the message thread.
 */
#include "common/contracts/GslAssertLogger.h"

#include "common/log/Log.h"

#include <future>
#include <memory>

namespace selvane
{

GslAssertLogger& GslAssertLogger::instance()
{
    static GslAssertLogger logger;
    return logger;
}

void GslAssertLogger::registerTree(std::string name, juce::ValueTree tree)
{
    std::lock_guard lock(mutex);
    // A ValueTree copy shares its data, so the dump shows the state at the failure, not at
    // registration.
    entries.push_back({std::move(name), std::move(tree)});
}

void GslAssertLogger::unregisterTree(std::string name)
{
    std::lock_guard lock(mutex);
    // Removes all entries of that name, so two trees registered alike go together.
    std::erase_if(entries, [&](const Entry& e) { return e.name == name; });
}

void GslAssertLogger::dump()
{
    std::lock_guard lock(mutex);
    for (const auto& entry : entries)
    {
        if (!entry.tree.isValid())
            continue;
        const auto xml = entry.tree.toXmlString().toStdString();
        LOG_CRITICAL("\n--- Begin ValueTree: {} ---\n{}\n--- End ValueTree: {} ---\n", entry.name, xml,
                     entry.name);
    }
}

bool GslAssertLogger::logAll()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return false;

    // Posting and then waiting here would block the very thread that has to run the dump.
    if (messageManager->isThisTheMessageThread())
    {
        dump();
        return true;
    }

    // Shared with the callback, which may still run after the wait has timed out and this function
    // has returned.
    auto done = std::make_shared<std::promise<bool>>();
    auto result = done->get_future();
    const bool posted = juce::MessageManager::callAsync(
        [this, done]
        {
            dump();
            done->set_value(true);
        });
    if (!posted)
        return false;
    // get is reached only once the result is ready, so it cannot block past the limit.
    return result.wait_for(dumpWaitLimit) == std::future_status::ready && result.get();
}

} // namespace selvane
