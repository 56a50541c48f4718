#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace selvane
{

/** Trees whose XML is written into the log when a contract fails, so the log of a failure
    shows the show as it was. The owner of the show registers its trees and removes them by
    name when it goes. */
class GslAssertLogger
{
public:
    static GslAssertLogger& instance();

    void registerTree(std::string name, juce::ValueTree tree);
    void unregisterTree(std::string name);

    /** Dumps every registered tree on the message thread and waits for it. From another
        thread the wait is bounded: a message thread that never gets to the dump must not
        keep a failing program alive. Returns whether the dump ran. */
    bool logAll();

    /** How long another thread waits for the message thread to dump the trees. */
    static constexpr std::chrono::milliseconds dumpWaitLimit{5000};

private:
    GslAssertLogger() = default;
    void dump();

    struct Entry
    {
        std::string name;
        juce::ValueTree tree;
    };

    std::mutex mutex;
    std::vector<Entry> entries;
};

} // namespace selvane
