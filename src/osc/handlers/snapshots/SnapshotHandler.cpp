/*
 * Validates load and save commands on arrival, queues them, and lets a timer carry them out
 * through the hub. File names are checked only when a command is taken from the queue.
 */
#include "osc/handlers/snapshots/SnapshotHandler.h"

#include "common/helpers/Helpers.h"
#include "snapshots/hub/SnapshotHub.h"

#include <cmath>

namespace selvane::osc
{

SnapshotHandler::SnapshotHandler(SnapshotHub& hubToUse, const juce::String& sectionToUse)
    : hub(hubToUse)
    , section(sectionToUse)
{
    startTimer(timerIntervalMs);
}

SnapshotHandler::~SnapshotHandler()
{
    // The callback must not run once the command queue is gone, and the Timer base is destroyed
    // later than that.
    stopTimer();
}

bool SnapshotHandler::handle(std::string_view address, const juce::OSCMessage& message)
{
    // The whole remaining address is compared, so "/load/extra" is not consumed.
    if (address == "/load" && message.size() >= 1 && message[0].isString())
    {
        // Stays empty for a second argument of another type or a float that is not finite; the
        // load is queued all the same.
        std::optional<double> time;
        if (message.size() >= 2)
        {
            const auto& second = message[1];
            if (second.isFloat32() && std::isfinite(second.getFloat32()))
                time = static_cast<double>(second.getFloat32());
            else if (second.isInt32())
                time = static_cast<double>(second.getInt32());
        }
        commands.push(Command{true, time, message[0].getString()});
        return true;
    }
    if (address == "/save" && message.size() == 1 && message[0].isString())
    {
        commands.push(Command{false, std::nullopt, message[0].getString()});
        return true;
    }
    return false;
}

void SnapshotHandler::timerCallback()
{
    // Skipped names count towards the limit too, so a flood of invalid ones cannot prolong a tick.
    for (std::size_t done = 0; done < maxCommandsPerTick; ++done)
    {
        const auto command = commands.tryPop();
        if (!command)
            return;
        // A name from the network must never lead out of the section's folder.
        if (!Helpers::isValidFileName(command->name))
            continue;

        if (command->load)
        {
            hub.applyLocalSnapshot(section, command->name, command->transitionTime);
            continue;
        }
        auto document = hub.createSnapshotXml(section);
        if (document == nullptr)
            return;
        hub.saveSnapshotXml(section, command->name, *document);
    }
}

} // namespace selvane::osc
